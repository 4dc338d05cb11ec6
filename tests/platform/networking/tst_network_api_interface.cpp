/*
 * Runs NetworkApiInterface against a local show service and checks the status, data and message of
 * its results. The main path goes from the service's file list to a download plan, which is then
 * cut down to what a local folder lacks. Other tests provoke failures: a wrong credential, a bad
 * request, an unreachable or silent service, and an untrusted certificate. One service is started
 * before the first test and shared by them. The timeout and base address in ServiceSettings are
 * shared as well, so they are put back between tests.
 */
#include "show_service_fixture.h"

#include "kivo_core/change_log_file.h"

#include "kivo_networking_http/network_api_interface.h"
#include "kivo_networking_http/service_settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslError>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

using kivo::networking::ApiStatus;
using kivo::networking::DownloadPlan;
using kivo::networking::NetworkApiInterface;
using kivo::networking::ServiceSettings;

namespace {

// Creates the parent folders first, so that a name such as stems/click.wav works in an empty
// folder. A failed QVERIFY leaves this helper alone: the failure is recorded, but the calling test
// runs on.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Turns each plan item into text such as "FILE:show.json" and keeps the plan's order, so comparing
// two lists checks the order as well.
QStringList Names(const DownloadPlan& plan)
{
    QStringList names;
    for (const auto& item : plan)
        names << QString::fromStdString(item.fileType + ":" + item.fileName);
    return names;
}

// Listening on port 0 makes the system pick a free port. Once the probe is closed nobody listens
// there, so a connection is refused at once instead of running into a timeout.
quint16 UnusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes
}

} // namespace

class TestNetworkApiInterface : public QObject
{
    Q_OBJECT

private:
    ShowServiceFixture fixture_;

    // Builds a new client per call, so no credential carries over from one test to the next. The
    // defaults are the values the service accepts; a test overrides one of them to provoke a
    // refusal.
    NetworkApiInterface Client(const char* credential = ShowServiceFixture::kCredential, int type = 2) const
    {
        NetworkApiInterface client(fixture_.BaseUrl().toStdString());
        client.SetCredential(credential, type);
        return client;
    }

private slots:
    // Qt Test calls this once before the other tests. Start() returns a description of the
    // problem, empty on success, and a failure here keeps the tests from running without a
    // service.
    void initTestCase()
    {
        const QString problem = fixture_.Start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Runs before each test function and each data row, and so undoes the short timeout that
    // silent_service_times_out sets, even if that test stopped early.
    void init()
    {
        ServiceSettings::SetTimeoutMs(ServiceSettings::kDefaultTimeoutMs);
    }

    void file_list()
    {
        const auto result = Client().GetAllShowFiles();
        QCOMPARE(result.GetStatus(), NetworkApiInterface::API_SUCCESS);
        QVERIFY(result.HasData());
        const auto& list = result.GetData();
        QCOMPARE(list.showName, std::string("Demo Show"));
        QCOMPARE(list.customerName, std::string("Demo Theatre"));
        // Three plain files and one change log. The service holds two logs, as change_logs()
        // shows, but the list carries just the newer one, and carries it last.
        QCOMPARE(list.files.size(), std::size_t(4));
        const auto& json = list.files.at(0);
        QCOMPARE(json.name, std::string("show.json"));
        QCOMPARE(json.fileType, std::string("FILE"));
        // The hash is compared as lower-case hex text, which is what toHex() produces.
        QCOMPARE(json.sha256, QCryptographicHash::hash(ShowServiceFixture::ShowJson(),
                                                       QCryptographicHash::Sha256).toHex().toStdString());
        const auto& log = list.files.back();
        QCOMPARE(log.fileType, std::string("LOG"));
        QCOMPARE(log.name, std::string("Demo-1.1.logdata"));
        QCOMPARE(log.major, 1);
        QCOMPARE(log.minor, 1);
    }

    void plan_validation_data()
    {
        // name=content; content "SERVER" copies the service's bytes, "LOG" is
        // a change log of the version in the name.
        QTest::addColumn<QStringList>("localFiles");
        // What the plan must still contain after validation, in the order of the service's list.
        QTest::addColumn<QStringList>("needed");
        const QStringList all = {"FILE:show.json", "FILE:show.keydata", "FILE:stems/click.wav", "LOG:Demo-1.1.logdata"};
        QTest::newRow("empty folder") << QStringList() << all;
        QTest::newRow("up to date") << QStringList{"show.json=SERVER", "show.keydata=SERVER", "stems/click.wav=SERVER",
                                                   "Demo-1.1.logdata=SERVER"}
                                    << QStringList();
        // The size matches, so only the content hash can reveal that the file differs.
        QTest::newRow("changed content, same size")
            << QStringList{"show.json=SERVER", "show.keydata=SERVER", "stems/click.wav=SAME-SIZE",
                           "Demo-1.1.logdata=SERVER"}
            << QStringList{"FILE:stems/click.wav"};
        QTest::newRow("changed size") << QStringList{"show.json={}", "show.keydata=SERVER", "stems/click.wav=SERVER",
                                                     "Demo-1.1.logdata=SERVER"}
                                      << QStringList{"FILE:show.json"};
        QTest::newRow("older log only")
            << QStringList{"show.json=SERVER", "show.keydata=SERVER", "stems/click.wav=SERVER", "Local-1.0.logdata=LOG"}
            << QStringList{"LOG:Demo-1.1.logdata"};
        // Versions compare as pairs of numbers, not as decimals: 1.10 has minor 10 and is newer
        // than 1.1. The local log also has another name than the service's, so it is the version
        // that counts and not the file name.
        QTest::newRow("newer local log keeps the service's")
            << QStringList{"show.json=SERVER", "show.keydata=SERVER", "stems/click.wav=SERVER", "Local-1.10.logdata=LOG"}
            << QStringList();
        // By its name zz-200.0 would beat the service's 1.1, but its content is no change log.
        // That leaves Local-1.0 as the newest usable one, and the service's log is needed after
        // all.
        QTest::newRow("a newer local log that does not read does not count")
            << QStringList{"show.json=SERVER", "show.keydata=SERVER", "stems/click.wav=SERVER", "Local-1.0.logdata=LOG",
                           "zz-200.0.logdata={\"kind\": \"settings\"}"}
            << QStringList{"LOG:Demo-1.1.logdata"};
    }

    // Fills a temporary folder as the row describes, then takes the service's list through both
    // plan steps and compares what is left.
    void plan_validation()
    {
        QFETCH(QStringList, localFiles);
        QFETCH(QStringList, needed);
        QTemporaryDir folder;
        for (const QString& entry : localFiles) {
            const QString name = entry.section('=', 0, 0);
            // Takes everything after the first equals sign, so the content may hold further ones.
            const QString content = entry.section('=', 1);
            QByteArray bytes = content.toUtf8();
            if (content == "LOG") {
                const auto version = CL::ChangeLogFile::VersionFromFileName(name.toStdString());
                QVERIFY(version);
                bytes = ShowServiceFixture::LogJson(version->major, version->minor);
            }
            if (content == "SERVER" || content == "SAME-SIZE") {
                // The service keeps logs and other files in two folders, while the local show
                // folder holds them side by side.
                QFile server(name.endsWith(".logdata") ? fixture_.LogsFolder() + "/" + name
                                                       : fixture_.FilesFolder() + "/" + name);
                QVERIFY(server.open(QIODevice::ReadOnly));
                bytes = server.readAll();
                // Flipping the lowest bit of one byte changes the hash and leaves the size alone.
                // The file must have at least eleven bytes for index 10 to exist.
                if (content == "SAME-SIZE")
                    bytes[10] = bytes[10] ^ 1;
            }
            Write(folder.filePath(name), bytes);
        }
        const auto result = Client().GetAllShowFiles();
        QVERIFY(result.HasData());
        // GetDownloadPlan() takes the whole list; ValidateDownloadPlan() then drops the items that
        // the folder already has in a matching form.
        const DownloadPlan plan = NetworkApiInterface::ValidateDownloadPlan(
            NetworkApiInterface::GetDownloadPlan(result.GetData()), folder.path().toStdString());
        QCOMPARE(Names(plan), needed);
        QCOMPARE(plan.showFolder, folder.path().toStdString());
        // A log in the plan must carry its version as numbers too: 1.1 gives 1 * 10 + 1 = 11. Rows
        // that need no log pass through without a comparison here.
        for (const auto& item : plan)
            if (item.fileType == "LOG")
                QCOMPARE(item.major * 10 + item.minor, 11);
    }

    void change_logs()
    {
        const auto logs = Client().GetAvailableLogs();
        QCOMPARE(logs.GetStatus(), NetworkApiInterface::API_SUCCESS);
        QCOMPARE(logs.GetData().size(), std::size_t(2));
        // QCOMPARE wants the same type on both sides, so the version part is cast to int.
        QCOMPARE(int(logs.GetData().at(0).minor), 0);
        const auto now = static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch());
        // The time is in seconds since the epoch and must lie within the last hour. Adding 3600 to
        // it, rather than subtracting it from now, avoids an unsigned subtraction that could wrap.
        QVERIFY(logs.GetData().at(1).modified <= now && logs.GetData().at(1).modified + 3600 > now);

        const auto latest = Client().GetLatestLog();
        QCOMPARE(latest.GetStatus(), NetworkApiInterface::API_SUCCESS);
        QCOMPARE(int(latest.GetData().major), 1);
        QCOMPARE(int(latest.GetData().minor), 1);

        // Asks for 1.0, which is not the latest, so an answer that ignored the requested version
        // would be noticed.
        const auto link = Client().GetChangelogLinkByVersion(1, 0);
        QCOMPARE(link.GetStatus(), NetworkApiInterface::API_SUCCESS);
        QCOMPARE(link.GetData().fileName, std::string("Demo-1.0.logdata"));
        QCOMPARE(link.GetData().key.size(), std::size_t(64));
        QVERIFY(!link.GetData().token.empty());

        const auto missing = Client().GetChangelogLinkByVersion(4, 2);
        QCOMPARE(missing.GetStatus(), NetworkApiInterface::API_NOT_FOUND);
        QVERIFY(!missing.HasData());
        // The message must name the version that was asked for, so that the user can tell which
        // log is missing.
        QVERIFY(QString::fromStdString(missing.GetDisplayMessage()).contains("4.2"));
    }

    // Makes the four kinds of call with one wrong credential, so that none of them reports the
    // refusal differently from the others.
    void bad_credential_is_unauthorised_everywhere()
    {
        const NetworkApiInterface client = Client("not-the-credential-x9");
        const auto files = client.GetAllShowFiles();
        const auto logs = client.GetAvailableLogs();
        const auto latest = client.GetLatestLog();
        const auto link = client.GetChangelogLinkByVersion(1, 0);
        // The four results hold different data types and cannot share a list. Their status,
        // message and data flag can, once copied into tuples of one type.
        for (const auto& [status, message, hasData] :
             {std::tuple{files.GetStatus(), files.GetDisplayMessage(), files.HasData()},
              std::tuple{logs.GetStatus(), logs.GetDisplayMessage(), logs.HasData()},
              std::tuple{latest.GetStatus(), latest.GetDisplayMessage(), latest.HasData()},
              std::tuple{link.GetStatus(), link.GetDisplayMessage(), link.HasData()}}) {
            QCOMPARE(status, NetworkApiInterface::API_UNAUTHORIZED);
            QVERIFY(!hasData);
            QVERIFY(!message.empty());
            // The message is meant for display, so it must not repeat the credential that was
            // sent.
            QVERIFY(message.find("not-the-credential") == std::string::npos);
        }
        QCOMPARE(std::string(kivo::networking::StatusName(files.GetStatus())), std::string("API_UNAUTHORIZED"));
    }

    // The credential is right and only the type is not acceptable, so the answer must be a bad
    // request and not an authorisation failure.
    void malformed_request_is_a_bad_request()
    {
        const auto result = Client(ShowServiceFixture::kCredential, -1).GetAvailableLogs();
        QCOMPARE(result.GetStatus(), NetworkApiInterface::API_BAD_REQUEST);
        QVERIFY(!result.HasData());
        QVERIFY(!result.GetDisplayMessage().empty());
    }

    void unreachable_services_fail_cleanly_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not running") << QString("http://127.0.0.1:%1/").arg(UnusedPort()) << "Cannot reach";
        // Plain http is accepted for the local machine, as the silent service test uses it, but
        // another host needs https. The address comes from a range reserved for documentation, so
        // no real service is meant.
        QTest::newRow("plain http to another host") << "http://192.0.2.7:8470/" << "https";
        QTest::newRow("not a web address") << "ftp://127.0.0.1/" << "not an http";
    }

    void unreachable_services_fail_cleanly()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        NetworkApiInterface client(url.toStdString());
        client.SetCredential(ShowServiceFixture::kCredential, 2);
        QElapsedTimer timer;
        timer.start();
        const auto result = client.GetAllShowFiles();
        // The timeout is not shortened for these rows, so the limit checks that failure comes
        // promptly.
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(result.GetStatus() != NetworkApiInterface::API_SUCCESS);
        QVERIFY(!result.HasData());
        QVERIFY2(QString::fromStdString(result.GetDisplayMessage()).contains(expected),
                 result.GetDisplayMessage().c_str());
    }

    void silent_service_times_out()
    {
        QTcpServer silent; // accepted by the kernel, never answered
        // The system completes the connection on behalf of the listening socket, so the client
        // does connect and then waits for an answer. This tests the timeout and not a refused
        // connection.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        ServiceSettings::SetTimeoutMs(400);
        NetworkApiInterface client(QString("http://127.0.0.1:%1/").arg(silent.serverPort()).toStdString());
        client.SetCredential(ShowServiceFixture::kCredential, 2);
        QElapsedTimer timer;
        timer.start();
        const auto result = client.GetLatestLog();
        // Ten times the timeout set above, which leaves room for a slow machine but still shows
        // that the setting took effect.
        QVERIFY(timer.elapsed() < 4000);
        QCOMPARE(result.GetStatus(), NetworkApiInterface::API_NETWORK_ERROR);
        QVERIFY(QString::fromStdString(result.GetDisplayMessage()).contains("in time"));
    }

    void https_with_an_untrusted_certificate_is_refused()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS support");
        QTemporaryDir dir;
        QProcess openssl;
        // The certificate names the address the service is reached by, so the host name check has
        // nothing to object to. What remains is that it is self-signed, and that must be the
        // reason for the refusal.
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                  dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        if (!openssl.waitForStarted(10000))
            QSKIP("openssl is not installed");
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);

        ShowServiceFixture secure;
        // A second service is needed because the shared one was started without a certificate.
        const QString problem = secure.Start({"--tls-cert", dir.filePath("cert.pem"), "--tls-key", dir.filePath("key.pem")});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(secure.BaseUrl().startsWith("https://"));

        // The service speaks TLS: a client told to expect exactly this certificate gets the list.
        QNetworkAccessManager manager;
        // A proxy configured on the machine must not come between the test and the local service.
        manager.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(QUrl(secure.BaseUrl() + "api/v1/show/files"));
        request.setRawHeader("Authorization", QByteArray("Bearer ") + ShowServiceFixture::kCredential);
        request.setTransferTimeout(10000);
        QNetworkReply* reply = manager.get(request);
        const auto certificates = QSslCertificate::fromPath(dir.filePath("cert.pem"));
        QVERIFY(!certificates.isEmpty());
        // Waives one error for one certificate; any other TLS error still fails the request. It is
        // set before the event loop runs, and so before the reply can report its errors.
        reply->ignoreSslErrors({QSslError(QSslError::SelfSignedCertificate, certificates.first())});
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A last resort, longer than the transfer timeout of 10 seconds, so that the loop ends
        // even if finished() never arrives. The status would then not be 200 and the next check
        // would fail.
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        delete reply;

        // Our client checks certificates and so refuses it.
        NetworkApiInterface client(secure.BaseUrl().toStdString());
        client.SetCredential(ShowServiceFixture::kCredential, 2);
        const auto result = client.GetAllShowFiles();
        // The credential is valid and the request above succeeded, so this failure comes from the
        // certificate check. It counts as a network error because no answer was accepted.
        QCOMPARE(result.GetStatus(), NetworkApiInterface::API_NETWORK_ERROR);
        QVERIFY(!result.HasData());
    }

    void configured_address_is_the_default()
    {
        // A client built without an address takes the configured one, so the setting must come
        // before the constructor. The end of the test puts the shared address back to its default,
        // so later clients do not inherit this one.
        ServiceSettings::SetBaseUrl(fixture_.BaseUrl().toStdString());
        NetworkApiInterface client;
        client.SetCredential(ShowServiceFixture::kCredential, 0);
        QCOMPARE(client.GetLatestLog().GetStatus(), NetworkApiInterface::API_SUCCESS);
        ServiceSettings::SetBaseUrl("");
        QCOMPARE(ServiceSettings::BaseUrl(), std::string(ServiceSettings::kDefaultBaseUrl));
    }
};

// Provides the core application that sockets, processes and event loops need, without requiring a
// display.
QTEST_GUILESS_MAIN(TestNetworkApiInterface)
#include "tst_network_api_interface.moc"
