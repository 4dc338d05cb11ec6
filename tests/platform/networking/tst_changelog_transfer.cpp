/*
 * Runs change-log downloads, file lists and uploads end to end, against one shared service that
 * behaves well and against short-lived rogue services with canned answers. The usual path is to
 * ask for a link record for a version, pass its address, key and token to the download, then look
 * at the bytes in the folder and the names beside them. Refusals are checked twice: by the error,
 * and by the files that must not have appeared or changed. The shared service and the base URL
 * outlive each test, so a test that changes either has to put it back for the ones that follow.
 */
#include "rogue_service.h"
#include "show_service_fixture.h"

#include "kivo_core/file_version.h"
#include "kivo_core/hex.h"
#include "kivo_networking_http/kivo_downloader.h"
#include "kivo_networking_http/network_api_interface.h"
#include "kivo_networking_http/protocol.h"
#include "kivo_networking_http/service_settings.h"
#include "kivo_networking_http/show_download.h"
#include "kivo_networking_http/upload_changelog.h"
#include "kivo_security/key_data_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using kivo::networking::ChangelogFullInfo;
using kivo::networking::KIVODownloader;
using kivo::networking::NetworkApiInterface;
using kivo::networking::ServiceSettings;
using kivo::networking::UploadChangelog;

namespace {

// Gives a marker instead of empty bytes when the file cannot be opened, so a missing file never
// compares equal to an empty one and a failed comparison shows the cause.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The range ends at strlen, so the terminating null is not part of the token.
const std::vector<std::uint8_t> kDirector(ShowServiceFixture::kDirector,
                                          ShowServiceFixture::kDirector + std::strlen(ShowServiceFixture::kDirector));

// A link record and a file list that both name `fileName`.
std::map<QString, RogueService::Answer> RogueAnswers(const QString& fileName)
{
    // The other fields are the same for each name, so a difference in outcome between two rows can
    // only come from the name.
    QJsonObject link;
    link["link"] = "api/v1/logs/download";
    link["key"] = QString(64, 'a');
    link["token"] = "t";
    link["file"] = fileName;
    QJsonObject entry;
    entry["type"] = "FILE";
    entry["name"] = fileName;
    entry["size"] = 1;
    entry["sha256"] = QString(64, 'a');
    QJsonObject files;
    files["show"] = QJsonObject();
    files["files"] = QJsonArray() << entry;
    return {{"/api/v1/logs/link", QJsonDocument(link).toJson()}, {"/api/v1/show/files", QJsonDocument(files).toJson()}};
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share fixture_. Logs left in its
// folder stay visible to later slots: upload_then_list expects 2.0 to be the latest, so slots
// before it remove the higher versions they add.
class TestChangelogTransfer : public QObject
{
    Q_OBJECT

private:
    ShowServiceFixture fixture_;

    // No address is given here, unlike the clients for rogue services. It therefore depends on
    // initTestCase having set the base URL.
    NetworkApiInterface Client() const
    {
        NetworkApiInterface client;
        client.SetCredential(ShowServiceFixture::kCredential, 0);
        return client;
    }

    // A failed request comes back as an empty record instead of an error. Callers check the token
    // or the file name before they rely on a link, or a later failure would have the wrong cause.
    ChangelogFullInfo Link(int major, int minor) const
    {
        const auto result = Client().GetChangelogLinkByVersion(major, minor);
        return result.HasData() ? result.GetData() : ChangelogFullInfo{};
    }

    // The link holds its key as hex text, while the download takes raw bytes, so it is converted
    // first and the vector stays alive for the call. Failure is reported by an exception and
    // nothing is returned, so callers that expect a refusal wrap this in a try block.
    static void Download(const ChangelogFullInfo& link, const QString& destination, const kivo_sec::KeyData& keys,
                         const std::string& tag = kivo::networking::protocol::kDownloadTag)
    {
        const std::vector<std::uint8_t> key = convertHexToVec(link.key);
        KIVODownloader::Download(link.link, destination.toStdString(), link.token, key.data(), key.size(), tag,
                                 keys.first.data(), keys.first.size(), keys.second.data(), keys.second.size());
    }

private slots:
    // Start returns a description of what went wrong, and empty text means success. A failure here
    // makes Qt Test skip the other slots, which could not work without the service.
    void initTestCase()
    {
        const QString problem = fixture_.Start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        ServiceSettings::SetBaseUrl(fixture_.BaseUrl().toStdString());
    }

    void download_through_a_link()
    {
        QTemporaryDir folder;
        const ChangelogFullInfo link = Link(1, 0);
        // The file name comes from the link record because the destination must carry a change-log
        // name; the row with show.json below is refused for lacking one.
        const QString destination = QDir(folder.path()).filePath(QString::fromStdString(link.fileName));
        Download(link, destination, fixture_.Keys());
        QCOMPARE(Read(destination), ShowServiceFixture::LogJson(1, 0));
    }

    void refused_downloads_write_nothing_data()
    {
        // `kind` selects the one thing that refused_downloads_write_nothing changes in a download
        // that would otherwise succeed.
        QTest::addColumn<int>("kind");
        QTest::newRow("other key data") << 0;
        QTest::newRow("token used twice") << 1;
        QTest::newRow("unknown tag") << 2;
        QTest::newRow("destination climbs out") << 3;
        QTest::newRow("destination not a change-log name") << 4;
        QTest::newRow("link to another server") << 5;
    }

    void refused_downloads_write_nothing()
    {
        QFETCH(int, kind);
        QTemporaryDir root;
        const QString folder = root.filePath("show");
        QDir().mkpath(folder);
        // Each row fetches its own link, since a token works once and one shared between rows
        // would already be spent.
        ChangelogFullInfo link = Link(1, 1);
        // With an empty token every row would be refused anyway and the test would pass without
        // reaching the case it names.
        QVERIFY(!link.token.empty());
        kivo_sec::KeyData keys = fixture_.Keys();
        QString destination = folder + "/" + QString::fromStdString(link.fileName);
        std::string tag = kivo::networking::protocol::kDownloadTag;
        switch (kind) {
        case 0: keys = kivo_sec::KeyDataFile::Generate(); break;
        // The first download spends the token, so the one in the try block is the second use. It
        // stands outside that block, so an error here fails the test and is not taken for the
        // expected refusal. Its file is removed because the root folder must be empty at the end.
        case 1: Download(link, root.filePath("first-1.1.logdata"), keys); QFile::remove(root.filePath("first-1.1.logdata")); break;
        case 2: tag = "XXXXX"; break;
        case 3: destination = folder + "/../" + QString::fromStdString(link.fileName); break;
        case 4: destination = folder + "/show.json"; break;
        case 5: link.link = "http://127.0.0.2:9/api/v1/logs/download"; break;
        }
        try {
            Download(link, destination, keys, tag);
            QFAIL("no error");
        } catch (const std::exception& error) {
            QVERIFY(!std::string(error.what()).empty());
        }
        // The root is listed as well as the show folder because of the climbing row: show/../name
        // resolves to a file directly in the root. Only files are listed, so the show folder
        // itself does not count.
        QCOMPARE(QDir(root.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }

    // A service that serves a JSON object the change-log reader refuses: the
    // log already in the folder stays as it was.
    void a_download_that_does_not_read_replaces_nothing()
    {
        fixture_.WriteLog("Demo-9.0.logdata", ShowServiceFixture::NotAChangeLogJson());
        // The guard also runs when a check returns early. If 9.0 stayed in the shared service it
        // would outrank 2.0, which upload_then_list expects to be the latest.
        const auto cleanup = qScopeGuard([this] { QFile::remove(fixture_.LogsFolder() + "/Demo-9.0.logdata"); });
        QTemporaryDir folder;
        const QString destination = folder.filePath("Demo-9.0.logdata");
        QFile kept(destination);
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write(ShowServiceFixture::LogJson(9, 0));
        // Closing flushes the old log to disk before the download looks at the folder.
        kept.close();
        const ChangelogFullInfo link = Link(9, 0);
        QCOMPARE(QString::fromStdString(link.fileName), QString("Demo-9.0.logdata"));
        try {
            Download(link, destination, fixture_.Keys());
            QFAIL("no error");
        } catch (const std::runtime_error& error) {
            QVERIFY2(QString(error.what()).contains("cannot be read"), error.what());
        }
        QCOMPARE(Read(destination), ShowServiceFixture::LogJson(9, 0));
        // The listing also catches a second file left beside the kept log, which comparing
        // contents would miss.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"Demo-9.0.logdata"});
    }

    // A log of the last major version more than one major past the show's
    // newest local log is not installed: one hostile upload of 255.255 would
    // end every later save; below it a player catches up.
    void a_version_out_of_reach_is_not_installed_data()
    {
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("installed");
        const QStringList one{"Demo-1.1.logdata"};
        // 255 is the last major version and lies 254 past the local 1, so it is refused. The row
        // for 254.0 is nearly as far ahead but is not the last major version, so it is installed.
        QTest::newRow("255.255 after 1.1") << one << 255 << 255 << false;
        // A player that missed shares catches up below the last major version.
        QTest::newRow("3.0 after 1.1") << one << 3 << 0 << true;
        QTest::newRow("254.0 after 1.1") << one << 254 << 0 << true;
        // 255 - 254 is exactly one major version, which is still within reach.
        QTest::newRow("255.0 after 254.3") << QStringList{"Demo-254.3.logdata"} << 255 << 0 << true;
        QTest::newRow("an older version") << QStringList{"Demo-4.0.logdata"} << 1 << 1 << true;
        // The newest that reads counts, as at start.
        QTest::newRow("past a newest that does not read")
            << QStringList{"Demo-1.1.logdata", "Demo-254.0.logdata"} << 255 << 1 << false;
    }

    void a_version_out_of_reach_is_not_installed()
    {
        QFETCH(QStringList, local);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, installed);
        const QString name = QString("Demo-%1.%2.logdata").arg(major).arg(minor);
        // The row for 1.1 asks for a log the fixture already has. That one is neither overwritten
        // nor removed, because other tests download it too.
        const bool served = QFile::exists(fixture_.LogsFolder() + "/" + name);
        if (!served)
            fixture_.WriteLog(name, ShowServiceFixture::LogJson(major, minor));
        // The lambda holds `served` and `name` by reference, which is sound because both are
        // declared earlier and so outlive the guard. Without the removal a 255.x log would remain
        // the latest version for later tests.
        const auto cleanup = qScopeGuard([&] {
            if (!served)
                QFile::remove(fixture_.LogsFolder() + "/" + name);
        });
        QTemporaryDir folder;
        for (const QString& log : local) {
            QFile file(folder.filePath(log));
            QVERIFY(file.open(QIODevice::WriteOnly));
            const auto version = cmn::FileVersion::FromFileName(log.toStdString());
            // Only a local 254.0 gets text that does not parse, while 254.3 gets a real log. In
            // the row with 1.1 and 254.0 the newest log that reads is thus 1.1, and 255.1 is
            // refused; had 254.0 counted, 255 would be only one major version ahead.
            file.write(version->major == 254 && version->minor == 0 ? QByteArray("no change log")
                                             : ShowServiceFixture::LogJson(version->major, version->minor));
        }
        // Taken after the local logs are written and sorted by name like the listing after the
        // refusal, so the two lists can be compared directly.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        const ChangelogFullInfo link = Link(major, minor);
        QCOMPARE(QString::fromStdString(link.fileName), name);
        try {
            Download(link, folder.filePath(name), fixture_.Keys());
            QVERIFY(installed);
            QCOMPARE(Read(folder.filePath(name)), ShowServiceFixture::LogJson(major, minor));
        } catch (const std::runtime_error& error) {
            QVERIFY2(!installed, error.what());
            // The text can name 1.1 as a constant because both refused rows have it as their
            // newest readable log. A new refused row with another local version would need its own
            // text.
            QVERIFY2(QString(error.what()).contains(QString("version %1.%2, the last major version, more than one major "
                                                            "version past this show's newest, 1.1; it is not installed.")
                                                        .arg(major)
                                                        .arg(minor)),
                     error.what());
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name), before);
        }
    }

    // A list no real show reaches is refused whole.
    void a_file_list_past_the_cap_is_refused_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("refused");
        // The rows are built from the client's own constant, so they follow the cap when it
        // changes. The cap is inclusive: that many files pass and one more is refused.
        const int most = int(NetworkApiInterface::kMaxShowFiles);
        QTest::newRow("at the cap") << most << false;
        QTest::newRow("one past the cap") << most + 1 << true;
        QTest::newRow("20,000 files") << 20000 << true;
    }

    void a_file_list_past_the_cap_is_refused()
    {
        QFETCH(int, count);
        QFETCH(bool, refused);
        QJsonArray entries;
        // The index in the name keeps the entries distinct, from f0.wav up to one below `count`.
        for (int i = 0; i < count; ++i)
            entries.append(QJsonObject{{"type", "FILE"}, {"name", QString("stems/f%1.wav").arg(i)}, {"size", 1},
                                       {"sha256", QString(64, 'a')}});
        const QByteArray list = QJsonDocument(QJsonObject{{"show", QJsonObject()}, {"files", entries}}).toJson();
        RogueService rogue({{"/api/v1/show/files", list}});
        NetworkApiInterface client(rogue.BaseUrl().toStdString());
        client.SetCredential(ShowServiceFixture::kCredential, 0);
        const auto answer = client.GetAllShowFiles();
        if (!refused) {
            QVERIFY2(answer.IsSuccess(), answer.GetDisplayMessage().c_str());
            QCOMPARE(answer.GetData().files.size(), std::size_t(count));
            return;
        }
        // The list is not cut down to the cap: the client returns no data at all, and the message
        // gives both the number listed and the number allowed.
        QCOMPARE(answer.GetStatus(), NetworkApiInterface::API_BAD_RESPONSE);
        QVERIFY(!answer.HasData());
        QCOMPARE(QString::fromStdString(answer.GetDisplayMessage()),
                 QString("The web service lists %1 files for the show, more than the %2 one show may have.")
                     .arg(count)
                     .arg(NetworkApiInterface::kMaxShowFiles));
    }

    void unsafe_names_from_a_service_are_refused_data()
    {
        QTest::addColumn<QString>("fileName");
        // Change-log names follow stricter rules than show file names. The link request must
        // refuse each row, but the file list is only checked where this is true, since x.exe and
        // x-2.0.logdata break the change-log rules alone.
        QTest::addColumn<bool>("unsafeShowFile");
        QTest::newRow("climbs out") << "../x-1.0.logdata" << true;
        QTest::newRow("absolute") << "/tmp/kivo-abs-x-1.0.logdata" << true;
        QTest::newRow("change log in a subfolder") << "sub/x-1.0.logdata" << true;
        QTest::newRow("other version") << "x-2.0.logdata" << false;
        QTest::newRow("not a change log") << "x.exe" << false;
    }

    void unsafe_names_from_a_service_are_refused()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, unsafeShowFile);
        RogueService rogue(RogueAnswers(fileName));
        NetworkApiInterface client(rogue.BaseUrl().toStdString());
        client.SetCredential(ShowServiceFixture::kCredential, 0);

        // Version 1.0 is requested, so the record naming x-2.0.logdata is refused for its version
        // although the name is otherwise well formed.
        const auto record = client.GetChangelogLinkByVersion(1, 0);
        QCOMPARE(record.GetStatus(), NetworkApiInterface::API_BAD_RESPONSE);
        QVERIFY(!record.HasData());
        if (unsafeShowFile) {
            const auto list = client.GetAllShowFiles();
            QCOMPARE(list.GetStatus(), NetworkApiInterface::API_BAD_RESPONSE);
            QVERIFY(!list.HasData());
        }
        QVERIFY(!QFile::exists("/tmp/kivo-abs-x-1.0.logdata"));
    }

    void echoed_credential_never_reaches_a_text()
    {
        // The service repeats the credential inside its own error text, once with status 401 for
        // the log list and once with 404 for a show file.
        const QByteArray echo = QByteArray(R"({"error": "unknown credential )") + ShowServiceFixture::kCredential + "\"}";
        RogueService rogue({{"/api/v1/logs", {echo, 401}}, {"/api/v1/show/file", {echo, 404}}});
        NetworkApiInterface client(rogue.BaseUrl().toStdString());
        client.SetCredential(ShowServiceFixture::kCredential, 0);
        const auto logs = client.GetAvailableLogs();
        QCOMPARE(logs.GetStatus(), NetworkApiInterface::API_UNAUTHORIZED);
        // The start of the service's text must still come through, so dropping the whole message
        // would fail here; only the credential may be absent from it.
        QVERIFY(QString::fromStdString(logs.GetDisplayMessage()).startsWith("unknown credential"));
        QVERIFY(logs.GetDisplayMessage().find(ShowServiceFixture::kCredential) == std::string::npos);

        QTemporaryDir folder;
        kivo::networking::DownloadPlan plan;
        plan.showFolder = folder.path().toStdString();
        // One item is enough to make the download request a file and receive the 404 answer. Its
        // size and hash are never compared with a body.
        plan.items.push_back({"FILE", "show.json", 4, std::string(64, 'a'), 0, 0});
        try {
            kivo_download::PerformShowDownload(ShowServiceFixture::kCredential, nullptr, nullptr,
                                               rogue.BaseUrl().toStdString(), 0, plan);
            QFAIL("no error");
        } catch (const kivo_download::DownloadException& error) {
            QVERIFY2(QString(error.what()).contains("unknown credential"), error.what());
            QVERIFY(std::string(error.what()).find(ShowServiceFixture::kCredential) == std::string::npos);
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    void upload_then_list()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath("Mine-2.0.logdata"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ShowServiceFixture::LogJson(2, 0));
        file.close();
        const std::string showFolder = folder.path().toStdString();

        QVERIFY(UploadChangelog(kDirector, "Mine-2.0.logdata", 2, 0, ShowServiceFixture::kCredential, showFolder, 2));
        QCOMPARE(Read(fixture_.LogsFolder() + "/Mine-2.0.logdata"), ShowServiceFixture::LogJson(2, 0));
        // This holds only while no log above 2.0 is in the shared folder. The uploaded log is not
        // removed and stays there for the remaining tests.
        const auto latest = Client().GetLatestLog();
        QCOMPARE(int(latest.GetData().major), 2);

        // The same version again, also under the full path the player may give.
        QVERIFY(!UploadChangelog(kDirector, folder.filePath("Mine-2.0.logdata").toStdString(), 2, 0,
                                 ShowServiceFixture::kCredential, showFolder, 2));
    }

    void refused_uploads_data()
    {
        // Each row spoils an argument of the upload while the file on disk stays the same valid
        // 6.0 log. In the row where name and version differ, the file says 6.0 and the call says
        // 8.0.
        QTest::addColumn<QByteArray>("director");
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("major");
        QTest::newRow("bad director token") << QByteArray("not the director") << ShowServiceFixture::kCredential
                                            << "Mine-6.0.logdata" << 6;
        QTest::newRow("bad credential") << QByteArray(ShowServiceFixture::kDirector) << "guess" << "Mine-6.0.logdata" << 6;
        QTest::newRow("name and version differ") << QByteArray(ShowServiceFixture::kDirector)
                                                 << ShowServiceFixture::kCredential << "Mine-6.0.logdata" << 8;
        QTest::newRow("file outside the folder") << QByteArray(ShowServiceFixture::kDirector)
                                                 << ShowServiceFixture::kCredential << "/etc/Mine-6.0.logdata" << 6;
        // 255 is the largest major version; 256 cut to eight bits would turn into 0.
        QTest::newRow("version past 255") << QByteArray(ShowServiceFixture::kDirector)
                                          << ShowServiceFixture::kCredential << "Mine-6.0.logdata" << 256;
    }

    void refused_uploads()
    {
        QFETCH(QByteArray, director);
        QFETCH(QString, credential);
        QFETCH(QString, fileName);
        QFETCH(int, major);
        QTemporaryDir folder;
        QFile file(folder.filePath("Mine-6.0.logdata"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ShowServiceFixture::LogJson(6, 0));
        file.close();
        // UploadChangelog reports a refusal by returning false, so no try block is needed. The
        // check after it makes sure that the service did not store the log either.
        QVERIFY(!UploadChangelog(std::vector<std::uint8_t>(director.begin(), director.end()), fileName.toStdString(),
                                 major, 0, credential.toStdString(), folder.path().toStdString(), 2));
        QVERIFY(!QFile::exists(fixture_.LogsFolder() + "/Mine-6.0.logdata"));
    }

    void upload_to_a_service_that_is_not_running()
    {
        quint16 port = 0;
        {
            // Port 0 lets the system pick a free port. The probe closes at the end of this scope,
            // so the number is known but nothing listens on it when the upload connects.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        QTemporaryDir folder;
        QFile file(folder.filePath("Mine-9.0.logdata"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ShowServiceFixture::LogJson(9, 0));
        file.close();
        ServiceSettings::SetBaseUrl(QString("http://127.0.0.1:%1/").arg(port).toStdString());
        // The result is kept and checked only after the base URL is restored. A failing QVERIFY
        // returns at once and would leave later requests pointing at the closed port.
        const bool stored = UploadChangelog(kDirector, "Mine-9.0.logdata", 9, 0, ShowServiceFixture::kCredential,
                                            folder.path().toStdString(), 2);
        ServiceSettings::SetBaseUrl(fixture_.BaseUrl().toStdString());
        QVERIFY(!stored);
    }
};

// The tests need an event loop for their sockets but no windows, so a core application is enough.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestChangelogTransfer)
#include "tst_changelog_transfer.moc"
