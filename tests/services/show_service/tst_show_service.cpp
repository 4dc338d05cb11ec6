#include "show_service_fixture.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/event_kinds.h"
#include "kivo_security/key_data_file.h"
#include "kivo_security/transfer_keys.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

using Answer = ServiceAnswer;

} // namespace

class TestShowService : public QObject
{
    Q_OBJECT

private:
    ShowServiceFixture fixture_;
    QNetworkAccessManager manager_;

    Answer Call(const QByteArray& method, const QString& path, const QByteArray& credential,
                const QList<QPair<QByteArray, QByteArray>>& headers = {}, const QByteArray& body = {})
    {
        return SendRequest(manager_, fixture_.BaseUrl() + path, credential, headers, method, body);
    }

    Answer Get(const QString& path, const QByteArray& credential = ShowServiceFixture::kCredential)
    {
        return Call("GET", path, credential);
    }

    // A change log of major version "%1" with these events, as the core
    // library writes it; "%1" is put in by the test.
    static QByteArray LogText(const std::vector<std::pair<std::string, cmn::KivoEvent>>& events)
    {
        CL::ChangeLogData data;
        data.version = cmn::KIVOVersion(77, 0);
        for (const auto& [song, event] : events) {
            data.songs.try_emplace(song, song);
            data.songs.at(song).Add(event);
        }
        return QByteArray::fromStdString(CL::ChangeLogFile::ToJson(data)).replace("\"major\": 77", "\"major\": %1");
    }

    QByteArray Upload(int major, int minor, const QString& name, const QByteArray& director, const QByteArray& data)
    {
        return QJsonDocument(QJsonObject{{"major", major},
                                         {"minor", minor},
                                         {"name", name},
                                         {"director", QString(director.toBase64())},
                                         {"data", QString(data.toBase64())}})
            .toJson();
    }

private slots:
    void initTestCase()
    {
        manager_.setProxy(QNetworkProxy::NoProxy);
        const QString problem = fixture_.Start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void file_list_holds_show_files_and_the_newest_log()
    {
        const Answer answer = Get("api/v1/show/files");
        QCOMPARE(answer.status, 200);
        const QJsonObject json = answer.json();
        QCOMPARE(json["show"].toObject()["name"].toString(), QString("Demo Show"));
        QCOMPARE(json["show"].toObject()["customer"].toString(), QString("Demo Theatre"));
        QStringList names;
        for (const QJsonValue& file : json["files"].toArray())
            names << file.toObject()["type"].toString() + ":" + file.toObject()["name"].toString();
        names.sort();
        QCOMPARE(names, QStringList({"FILE:show.json", "FILE:show.keydata", "FILE:stems/click.wav",
                                     "LOG:Demo-1.1.logdata"}));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("credential");
        QTest::addColumn<int>("status");
        QTest::newRow("no credential") << "api/v1/show/files" << QByteArray() << 401;
        QTest::newRow("wrong credential") << "api/v1/logs" << QByteArray("guess") << 401;
        QTest::newRow("service.json is not served") << "api/v1/show/file?name=../service.json"
                                                    << QByteArray(ShowServiceFixture::kCredential) << 400;
        QTest::newRow("absolute name") << "api/v1/show/file?name=/etc/passwd"
                                       << QByteArray(ShowServiceFixture::kCredential) << 400;
        QTest::newRow("encoded climb") << "api/v1/show/file?name=stems%2F..%2F..%2Fservice.json"
                                       << QByteArray(ShowServiceFixture::kCredential) << 400;
        QTest::newRow("missing file") << "api/v1/show/file?name=absent.png"
                                      << QByteArray(ShowServiceFixture::kCredential) << 404;
        QTest::newRow("version not a number") << "api/v1/logs/link?major=one&minor=0"
                                              << QByteArray(ShowServiceFixture::kCredential) << 400;
        QTest::newRow("version out of range") << "api/v1/logs/link?major=256&minor=0"
                                              << QByteArray(ShowServiceFixture::kCredential) << 400;
        QTest::newRow("unknown version") << "api/v1/logs/link?major=9&minor=9"
                                         << QByteArray(ShowServiceFixture::kCredential) << 404;
    }

    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, credential);
        QFETCH(int, status);
        const Answer answer = Get(path, credential);
        QCOMPARE(answer.status, status);
        QVERIFY(!answer.json()["error"].toString().isEmpty());
    }

    void bad_product_type_is_a_bad_request()
    {
        const Answer answer = Call("GET", "api/v1/logs", ShowServiceFixture::kCredential,
                                   {{"X-Kivo-Product-Type", "-3"}});
        QCOMPARE(answer.status, 400);
    }

    void show_file_bytes()
    {
        const Answer answer = Get("api/v1/show/file?name=stems/click.wav");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray(300000, 'w'));
    }

    void link_token_is_good_for_one_enciphered_download()
    {
        const Answer link = Get("api/v1/logs/link?major=1&minor=0");
        QCOMPARE(link.status, 200);
        QCOMPARE(link.json()["file"].toString(), QString("Demo-1.0.logdata"));
        const QByteArray token = link.json()["token"].toString().toLatin1();
        const QByteArray key = QByteArray::fromHex(link.json()["key"].toString().toLatin1());

        const QString path = link.json()["link"].toString();
        const Answer first = Call("GET", path, {}, {{"X-Kivo-Download-Token", token}});
        QCOMPARE(first.status, 200);
        const auto keys = kivo_sec::DeriveTransferKeys(fixture_.Keys(), kivo_sec::DataVector(key.begin(), key.end()),
                                                       "KVDL1");
        QCOMPARE(QByteArray::fromStdString(kivo_sec::TwoFishCipherStream::Decode(first.body.toStdString(), keys, "x")),
                 ShowServiceFixture::LogJson(1, 0));

        QCOMPARE(Call("GET", path, {}, {{"X-Kivo-Download-Token", token}}).status, 404);
        QCOMPARE(Call("GET", path, {}, {{"X-Kivo-Download-Token", "00ff"}}).status, 404);
    }

    void upload_checks_director_and_refuses_existing_versions()
    {
        const QByteArray data = ShowServiceFixture::LogJson(2, 0);
        const QByteArray director = ShowServiceFixture::kDirector;
        auto post = [&](const QByteArray& body) {
            return Call("POST", "api/v1/logs", ShowServiceFixture::kCredential, {}, body);
        };
        QCOMPARE(post("{not json").status, 400);
        QCOMPARE(post(Upload(2, 0, "Demo-2.1.logdata", director, data)).status, 400);
        QCOMPARE(post(Upload(300, 0, "Demo-300.0.logdata", director, data)).status, 400);
        QCOMPARE(post(Upload(2, 0, "../Demo-2.0.logdata", director, data)).status, 400);
        // Names that show as another name in a list: a right-to-left override, an isolate, a C1 control.
        QCOMPARE(post(Upload(2, 0, QString::fromUtf8("Demo\u202Etxt.-2.0.logdata"), director, data)).status, 400);
        QCOMPARE(post(Upload(2, 0, QString::fromUtf8("Demo\u2067-2.0.logdata"), director, data)).status, 400);
        QCOMPARE(post(Upload(2, 0, QString::fromUtf8("Demo\u009B-2.0.logdata"), director, data)).status, 400);
        QCOMPARE(post(Upload(2, 0, "Demo-2.0.logdata", director, "not a log")).status, 400);
        // A JSON object the change-log reader refuses would become the latest.
        QCOMPARE(post(Upload(2, 0, "Demo-2.0.logdata", director, ShowServiceFixture::NotAChangeLogJson())).status, 400);
        QCOMPARE(post(Upload(2, 0, "Demo-2.0.logdata", "wrong director", data)).status, 401);
        QVERIFY(!QFile::exists(fixture_.LogsFolder() + "/Demo-2.0.logdata"));

        const Answer stored = post(Upload(2, 0, "Demo-2.0.logdata", director, data));
        QCOMPARE(stored.status, 201);
        QCOMPARE(stored.json()["major"].toInt(), 2);
        QFile file(fixture_.LogsFolder() + "/Demo-2.0.logdata");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), data);

        QCOMPARE(post(Upload(2, 0, "Other-2.0.logdata", director, ShowServiceFixture::LogJson(2, 0))).status, 409);
        QCOMPARE(Get("api/v1/logs/latest").json()["major"].toInt(), 2);
    }

    void logs_with_misleading_names_are_not_served_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a right-to-left override") << QString::fromUtf8("Demo\u202Eatadgol.9.9-\u202C-9.0.logdata");
        // Players look a version's file up by "9.0.logdata".
        QTest::newRow("leading zeros") << "Demo-09.00.logdata";
    }

    void logs_with_misleading_names_are_not_served()
    {
        QFETCH(QString, name);
        fixture_.WriteLog(name, ShowServiceFixture::LogJson(9, 0));
        const int latest = Get("api/v1/logs/latest").json()["major"].toInt();
        int linkStatus = Get("api/v1/logs/link?major=9&minor=0").status;
        QFile::remove(fixture_.LogsFolder() + "/" + name);
        QVERIFY(latest != 9);
        QCOMPARE(linkStatus, 404);
    }

    // Each refused upload would otherwise be stored whole; the version is the
    // next major one, so only what the row changes is wrong.
    void refused_uploads_data()
    {
        QTest::addColumn<int>("ahead");    // majors past the next one
        QTest::addColumn<QString>("name"); // "%1" for the major
        QTest::addColumn<QByteArray>("data"); // "%1" for the major
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        const QByteArray plain = LogText({});
        QTest::newRow("a major past the next one") << 1 << "Demo-%1.0.logdata" << plain << 409 << "skips ahead";
        QTest::newRow("the last major version at once")
            << -1 << "Demo-%1.255.logdata" << QByteArray(ShowServiceFixture::LogJson(255, 255)) << 409
            << "skips ahead";
        QTest::newRow("leading zeros in the name") << 0 << "Demo-0%1.0.logdata" << plain << 400 << "file name";
        QTest::newRow("a version that is not its name's")
            << 0 << "Demo-%1.0.logdata" << QByteArray(ShowServiceFixture::LogJson(9, 9)) << 400 << "holds version 9.9";
        QTest::newRow("no version fields") << 0 << "Demo-%1.0.logdata"
                                           << QByteArray(plain).replace("\"major\": %1", "\"major\": null") << 400
                                           << "not a change-log file";
        QTest::newRow("an event past the song's end")
            << 0 << "Demo-%1.0.logdata" << LogText({{"1", CL::Cut(3840, 7700, 1, 0)}}) << 400 << "past the end";
        QTest::newRow("an event starting past the end")
            << 0 << "Demo-%1.0.logdata" << LogText({{"1", CL::Marker(9000, "late", 1)}}) << 400 << "not played";
        QTest::newRow("a song the show lacks")
            << 0 << "Demo-%1.0.logdata" << LogText({{"1", CL::Marker(0, "a", 1)}, {"12", CL::Marker(0, "b", 1)}})
            << 400 << "no such song";
        QTest::newRow("an id twice")
            << 0 << "Demo-%1.0.logdata" << LogText({{"1", CL::Marker(0, "a", 3)}, {"1", CL::Marker(960, "b", 3)}})
            << 400 << "the id of another Marker";
        QTest::newRow("no id") << 0 << "Demo-%1.0.logdata" << LogText({{"1", CL::Marker(0, "a", 0)}}) << 400
                               << "has no id";
        QTest::newRow("a range ending before it starts")
            << 0 << "Demo-%1.0.logdata" << LogText({{"1", CL::Vamp(3840, 1920, 1, 2)}}) << 400 << "swapped";
    }

    void refused_uploads()
    {
        QFETCH(int, ahead);
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(int, status);
        QFETCH(QString, says);
        const int next = Get("api/v1/logs/latest").json()["major"].toInt() + 1;
        const int major = ahead < 0 ? 255 : next + ahead;
        const int minor = ahead < 0 ? 255 : 0;
        const QStringList before = QDir(fixture_.LogsFolder()).entryList(QDir::Files);
        const QByteArray number = QByteArray::number(major);
        const Answer answer = Call("POST", "api/v1/logs", ShowServiceFixture::kCredential, {},
                                   Upload(major, minor, name.arg(major), ShowServiceFixture::kDirector,
                                          QByteArray(data).replace("%1", number)));
        QCOMPARE(answer.status, status);
        const QString error = answer.json()["error"].toString();
        QVERIFY2(error.contains(says), qPrintable(error));
        QCOMPARE(QDir(fixture_.LogsFolder()).entryList(QDir::Files), before);
        QCOMPARE(Get("api/v1/logs/latest").json()["major"].toInt(), next - 1);
    }

    void major_versions_are_taken_in_turn()
    {
        const int next = Get("api/v1/logs/latest").json()["major"].toInt() + 1;
        auto share = [&](int major) {
            const QByteArray data = ShowServiceFixture::LogJson(major, 0);
            return Call("POST", "api/v1/logs", ShowServiceFixture::kCredential, {},
                        Upload(major, 0, QString("Demo-%1.0.logdata").arg(major), ShowServiceFixture::kDirector, data))
                .status;
        };
        QCOMPARE(share(next), 201);
        QCOMPARE(share(next + 2), 409);
        QCOMPARE(share(next + 1), 201);
        // An older major's new minor version does not skip ahead.
        QCOMPARE(Call("POST", "api/v1/logs", ShowServiceFixture::kCredential, {},
                      Upload(next, 3, QString("Demo-%1.3.logdata").arg(next), ShowServiceFixture::kDirector,
                             ShowServiceFixture::LogJson(next, 3)))
                     .status,
                 201);
        QCOMPARE(Get("api/v1/logs/latest").json()["major"].toInt(), next + 1);
    }

    void non_loopback_address_needs_tls()
    {
        QProcess process;
        process.start(ShowServiceFixture::ServicePath(), {"--root", fixture_.ShowFolder(), "--listen", "0.0.0.0"});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("--tls-cert"));
    }
};

QTEST_GUILESS_MAIN(TestShowService)
#include "tst_show_service.moc"
