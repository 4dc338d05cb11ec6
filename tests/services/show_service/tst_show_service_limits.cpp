/*
 * Starts a show service for each case, through a fixture, with limits set low where needed, and
 * checks over loopback that it refuses oversized, malformed, idle or trickled requests while it
 * goes on serving ordinary ones. Ordinary requests go through a network manager. Requests a
 * well-behaved HTTP client would not send are written byte by byte to raw sockets, and the status
 * is picked out of what comes back. Environment, descriptor limit and extra shows are set on the
 * fixture before it starts, and the options go in with the start. The network manager is the one
 * object the tests share.
 */
#include "show_service_fixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

// Typed qint64 so that values such as 48 * kMiB match the qint64 test columns, which accept no
// other integer type.
constexpr qint64 kMiB = 1024 * 1024;
// Fewer connections than the service's listening queue holds (Qt's 50).
constexpr size_t kQueuedAtOnce = 20;

using Answer = ServiceAnswer;

// The status of the first answer in `bytes`, 0 when there is none.
int StatusOf(const QByteArray& bytes)
{
    // A head that has not fully arrived counts as no answer, so the read loops can call this after
    // every read and go on while it gives 0.
    if (!bytes.startsWith("HTTP/1.1 ") || !bytes.contains("\r\n\r\n"))
        return 0;
    // "HTTP/1.1 " is 9 characters long, so "HTTP/1.1 413 ..." yields the three characters "413".
    return bytes.mid(9, 3).toInt();
}

// The sanitizer keeps freed blocks aside for a while; they would count as
// memory the service holds.
void MeasurableMemory(ShowServiceFixture& fixture)
{
    // Options already set for the test run are kept: "a=1" becomes "a=1:quarantine_size_mb=1".
    // This has to come before Start, as a process gets its environment at launch.
    const QString options = qEnvironmentVariable("ASAN_OPTIONS");
    fixture.SetEnvironment("ASAN_OPTIONS", (options.isEmpty() ? "" : options + ":") + "quarantine_size_mb=1");
}

} // namespace

class TestShowServiceLimits : public QObject
{
    Q_OBJECT

private:
    QNetworkAccessManager manager_;

    // The path is joined straight onto the base URL, so it is given without a leading slash.
    Answer Get(const ShowServiceFixture& fixture, const QString& path,
               const QByteArray& credential = ShowServiceFixture::kCredential,
               const QList<QPair<QByteArray, QByteArray>>& headers = {})
    {
        return SendRequest(manager_, fixture.BaseUrl() + path, credential, headers);
    }

    // Raw sockets need the bare port. QUrl::port() gives -1 for a URL that names none, so the base
    // URL must carry it.
    static quint16 Port(const ShowServiceFixture& fixture) { return static_cast<quint16>(QUrl(fixture.BaseUrl()).port()); }

    // Sends `head`, then `moreBytes` of filler in 1 MiB pieces while the
    // service lets it, and returns all the service answered (bounded waits).
    static QByteArray SendRaw(quint16 port, const QByteArray& head, qint64 moreBytes)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        // Without a connection the result is empty, which StatusOf turns into 0, a status no test
        // expects.
        if (!socket.waitForConnected(5000))
            return {};
        socket.write(head);
        const QByteArray filler(kMiB, 'a');
        QByteArray received;
        // Counts what has been handed to the socket: 48 MiB makes 48 pieces, and 0 sends the head
        // alone. A service that closes early ends the loop, which is not a failure in itself.
        for (qint64 sent = 0; sent < moreBytes && socket.state() == QAbstractSocket::ConnectedState;
             sent += filler.size()) {
            socket.write(filler);
            // Waiting for progress after each piece keeps the filler from piling up in this
            // socket's own buffer. A failed wait only stops the sending, as the answer may have
            // come already.
            if (!socket.waitForBytesWritten(5000))
                break;
            // The service may answer while filler is still going out, so each round collects what
            // has arrived.
            received += socket.readAll();
        }
        const QDeadlineTimer deadline(5000);
        while (StatusOf(received) == 0 && !deadline.hasExpired()) {
            socket.waitForReadyRead(100);
            received += socket.readAll();
            // A closed socket can still hold unread bytes, so the loop ends early only when those
            // are drained too.
            if (socket.state() == QAbstractSocket::UnconnectedState && socket.bytesAvailable() == 0)
                break;
        }
        return received;
    }

private slots:
    // A proxy configured on the machine must not come between the tests and the loopback address.
    void initTestCase() { manager_.setProxy(QNetworkProxy::NoProxy); }

    void refused_before_the_request_is_read_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("moreBytes");
        QTest::addColumn<int>("status");
        // Ends its own line, so it fits between other header lines; one more "\r\n" after it ends
        // the head.
        const QByteArray credential = QByteArray("Authorization: Bearer ") + ShowServiceFixture::kCredential + "\r\n";
        // Announces 200,000,000 bytes but at most 48 MiB (50,331,648) follow, so the 413 has to
        // come from the announced length and not from counting the body.
        QTest::newRow("body over the limit without a credential")
            << QByteArray("POST /api/v1/logs HTTP/1.1\r\nHost: a\r\nContent-Length: 200000000\r\n\r\n") << 48 * kMiB
            << 413;
        QTest::newRow("body over the limit with a credential")
            << QByteArray("POST /api/v1/logs HTTP/1.1\r\nHost: a\r\n" + credential + "Content-Length: 1500000000\r\n\r\n")
            << 48 * kMiB << 413;
        // 20,000,000 bytes pass the size limit, so the missing credential decides the answer. The
        // 20 MiB of filler (20,971,520 bytes) would cover the whole body if the service read it.
        QTest::newRow("body within the limit without a credential")
            << QByteArray("POST /api/v1/logs HTTP/1.1\r\nHost: a\r\nContent-Length: 20000000\r\n\r\n") << 20 * kMiB
            << 401;
        // The credential is valid, so the 404 can only be about the address.
        QTest::newRow("body for an address that does not exist")
            << QByteArray("POST /api/v1/nothing HTTP/1.1\r\nHost: a\r\n" + credential + "Content-Length: 20000000\r\n\r\n")
            << 20 * kMiB << 404;
        QTest::newRow("download without a token")
            << QByteArray("GET /api/v1/logs/download HTTP/1.1\r\nHost: a\r\nContent-Length: 20000000\r\n\r\n")
            << 20 * kMiB << 404;
        // The filler carries on the X-Padding value and never brings the blank line that would end
        // the head.
        QTest::newRow("headers that never end")
            << QByteArray("GET /api/v1/show/files HTTP/1.1\r\nHost: a\r\nX-Padding: ") << 48 * kMiB << 431;
        // This head is complete, unlike the one before, and is refused for its size alone. The
        // zero is written as qint64(0) because a plain 0 is an int and would not match the column.
        QTest::newRow("headers over the limit")
            << QByteArray("GET /api/v1/show/files HTTP/1.1\r\nX-Padding: " + QByteArray(20000, 'p') + "\r\n\r\n")
            << qint64(0) << 431;
        QTest::newRow("body without a length")
            << QByteArray("POST /api/v1/logs HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n") << 20 * kMiB
            << 411;
        // The lengths 5 and 50 disagree about where the next request would begin, so neither may
        // be picked.
        QTest::newRow("two lengths")
            << QByteArray("POST /api/v1/logs HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 50\r\n\r\n")
            << qint64(0) << 400;
        QTest::newRow("length with a sign")
            << QByteArray("POST /api/v1/logs HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << qint64(0) << 400;
        QTest::newRow("not HTTP/1") << QByteArray("GET /api/v1/logs HTTP/2.0\r\n\r\n") << qint64(0) << 505;
        // A target starting with "//" reads as a host followed by a path. It is refused even with
        // a valid credential.
        QTest::newRow("target naming a host")
            << QByteArray("GET //127.0.0.1/api/v1/show/files HTTP/1.1\r\n" + credential + "\r\n") << qint64(0) << 400;
        QTest::newRow("wrong method") << QByteArray("DELETE /api/v1/logs HTTP/1.1\r\n" + credential + "\r\n")
                                      << qint64(0) << 405;
    }

    void refused_before_the_request_is_read()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, moreBytes);
        QFETCH(int, status);
        ShowServiceFixture fixture;
        MeasurableMemory(fixture);
        const QString problem = fixture.Start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // An ordinary request first, so that memory the service takes for its first answer is
        // already in the baseline.
        QCOMPARE(Get(fixture, "api/v1/show/files").status, 200);
        const qint64 peakBefore = fixture.PeakResidentKb();
        QVERIFY(peakBefore > 0);

        const QByteArray answer = SendRaw(Port(fixture), head, moreBytes);
        // The peak never falls, so a body that was buffered and freed again before this reading
        // still shows.
        const qint64 grownKb = fixture.PeakResidentKb() - peakBefore;
        // 12 MiB lies below the 20 and 48 MiB of filler, so a service that kept the whole body in
        // memory would fail here.
        QVERIFY2(grownKb < 12 * 1024, qPrintable(QString("the service grew by %1 kB").arg(grownKb)));
        QCOMPARE(StatusOf(answer), status);
        // A body it did not read cannot be told from the next request.
        QVERIFY2(answer.contains("Connection: close") || moreBytes == 0, answer.left(200).constData());
        QCOMPARE(Get(fixture, "api/v1/show/files").status, 200);
    }

    void requests_on_one_connection_are_answered_in_turn()
    {
        ShowServiceFixture fixture;
        QVERIFY(fixture.Start().isEmpty());
        const QByteArray credential = QByteArray("Authorization: Bearer ") + ShowServiceFixture::kCredential + "\r\n";
        const QByteArray upload = "{\"major\": 1}";
        // Three requests in a single write. The "\r\n" after the upload lies outside its
        // Content-Length of 12, so the service has to skip a blank line before the third request.
        // Only that last one asks to close, which is what ends the read loop below.
        const QByteArray heads = "GET /api/v1/logs/latest HTTP/1.1\r\n" + credential + "\r\n"
            + "POST /api/v1/logs HTTP/1.1\r\n" + credential + "Content-Length: "
            + QByteArray::number(upload.size()) + "\r\n\r\n" + upload + "\r\n"
            + "GET /api/v1/show/file?name=show.json HTTP/1.1\r\n" + credential + "Connection: close\r\n\r\n";
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, Port(fixture));
        QVERIFY(socket.waitForConnected(5000));
        socket.write(heads);
        QByteArray received;
        const QDeadlineTimer deadline(10000);
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            socket.waitForReadyRead(100);
            received += socket.readAll();
        }
        received += socket.readAll();
        QCOMPARE(received.count("HTTP/1.1 "), 3);
        // The first answer is pinned by the start of the stream and the last by its end, which
        // leaves the 400 for the incomplete change log in the middle.
        QVERIFY(received.startsWith("HTTP/1.1 200 "));
        QVERIFY(received.contains("\"major\":1,\"minor\":1"));
        QVERIFY(received.contains("HTTP/1.1 400 "));
        QVERIFY(received.endsWith(ShowServiceFixture::ShowJson()));
    }

    void idle_connections_leave_room_for_players_data()
    {
        QTest::addColumn<int>("peers");
        QTest::addColumn<int>("perPeer");
        QTest::addColumn<int>("mostOpen");
        // The descriptor limit is 128: it is the service's to keep under.
        QTest::newRow("one peer far over its cap") << 1 << 300 << 40;
        // Ten peers with 30 connections each stay under the cap of 40 per peer, so here the 300 in
        // total run into the descriptor limit instead. The service needs descriptors for itself
        // too, hence at most 127 connections.
        QTest::newRow("many peers over the descriptors") << 10 << 30 << 127;
    }

    void idle_connections_leave_room_for_players()
    {
        QFETCH(int, peers);
        QFETCH(int, perPeer);
        QFETCH(int, mostOpen);
        ShowServiceFixture fixture;
        fixture.SetDescriptorLimit(128);
        // The overall maximum of 1000 is above the 300 connections opened, so it is never the
        // limit that acts.
        const QString problem = fixture.Start({"--idle-timeout-ms", "1500", "--max-connections-per-peer", "40",
                                               "--max-connections", "1000"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        std::vector<std::unique_ptr<QTcpSocket>> idle;
        auto count = [&](QAbstractSocket::SocketState state) {
            return std::count_if(idle.begin(), idle.end(), [&](const auto& s) { return s->state() == state; });
        };
        // A few connections at a time, fewer than the listening queue
        // holds: past it the kernel completes handshakes with SYN cookies
        // that the service never sees, and a client that sends nothing keeps
        // such a connection open for ever.
        for (int peer = 0; peer < peers; ++peer) {
            for (int i = 0; i < perPeer; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                QVERIFY(socket->bind(QHostAddress(QString("127.0.0.%1").arg(2 + peer))));
                socket->connectToHost(QHostAddress::LocalHost, Port(fixture));
                idle.push_back(std::move(socket));
                if (idle.size() % kQueuedAtOnce == 0)
                    QTRY_COMPARE_WITH_TIMEOUT(count(QAbstractSocket::ConnectingState), 0, 15000);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(count(QAbstractSocket::ConnectingState), 0, 15000);
        // The sockets notice that the service closed them only while the event loop runs, so the
        // count is retried instead of read once.
        QTRY_VERIFY_WITH_TIMEOUT(count(QAbstractSocket::ConnectedState) <= mostOpen, 5000);

        QCOMPARE(Get(fixture, "api/v1/logs/latest").status, 200);
        // Clients that send nothing are all dropped after the 1.5 s idle time, including those
        // that were within the caps.
        QTRY_COMPARE_WITH_TIMEOUT(count(QAbstractSocket::ConnectedState), 0, 15000);
        QCOMPARE(Get(fixture, "api/v1/logs/latest").status, 200);
        QVERIFY(fixture.IsRunning());
    }

    void uploads_over_the_shared_body_budget_wait_their_turn()
    {
        ShowServiceFixture fixture;
        // One body of 8 MiB fits the 12 MiB budget, but two would need 16, so a second upload has
        // to be turned away while the first is under way.
        QVERIFY(fixture.Start({"--max-body-bytes", QString::number(8 * kMiB), "--max-body-bytes-in-all",
                               QString::number(12 * kMiB)})
                    .isEmpty());
        // Stops short of the blank line, so that each use can add an Expect header or end the head
        // at once.
        const QByteArray head = QByteArray("POST /api/v1/logs HTTP/1.1\r\nAuthorization: Bearer ")
            + ShowServiceFixture::kCredential + "\r\nContent-Length: " + QByteArray::number(8 * kMiB) + "\r\n";

        // The first upload holds its share once the service asks for its body.
        QTcpSocket first;
        first.connectToHost(QHostAddress::LocalHost, Port(fixture));
        QVERIFY(first.waitForConnected(5000));
        first.write(head + "Expect: 100-continue\r\n\r\n");
        QByteArray interim;
        const QDeadlineTimer deadline(5000);
        while (!interim.contains("\r\n\r\n") && !deadline.hasExpired() && first.waitForReadyRead(100))
            interim += first.readAll();
        QVERIFY2(interim.startsWith("HTTP/1.1 100 "), interim.constData());
        // One of the 8 announced MiB: the upload is under way but unfinished, so it keeps its
        // share.
        first.write(QByteArray(kMiB, 'a'));
        QVERIFY(first.waitForBytesWritten(5000));

        // No body is sent, so the 503 is the reply to the head alone.
        QCOMPARE(StatusOf(SendRaw(Port(fixture), head + "\r\n", 0)), 503);

        first.abort();
        int status = 503;
        // The service frees the share only once it notices the aborted connection, so a 503 is
        // retried up to 20 times, 100 ms apart. Any other status ends the loop.
        for (int attempt = 0; attempt < 20 && status == 503; ++attempt) {
            status = StatusOf(SendRaw(Port(fixture), head + "\r\n", 8 * kMiB));
            if (status == 503)
                QTest::qWait(100);
        }
        QCOMPARE(status, 400); // read in full, and no change log
    }

    void a_head_trickled_in_is_cut_off_after_the_idle_time()
    {
        ShowServiceFixture fixture;
        QVERIFY(fixture.Start({"--idle-timeout-ms", "1000"}).isEmpty());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, Port(fixture));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /api/v1/show/files HTTP/1.1\r\n");
        QByteArray received;
        QElapsedTimer elapsed;
        elapsed.start();
        // A byte every quarter second keeps the connection busy but never ends the head.
        while (StatusOf(received) == 0 && elapsed.elapsed() < 6000
               && socket.state() == QAbstractSocket::ConnectedState) {
            // Each X lengthens the same unfinished header line.
            socket.write("X");
            socket.waitForBytesWritten(1000);
            // This wait sets the pace of the trickle, and returns early when the answer comes.
            socket.waitForReadyRead(250);
            received += socket.readAll();
        }
        QCOMPARE(StatusOf(received), 408);
        // The limit is 1 s, and the rest is slack. If each byte renewed the deadline, no 408 would
        // come and the loop would run its full 6 s.
        QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    }

    void tls_connections_keep_the_same_limits()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS support on this system");
        const QString data = QStringLiteral(KIVO_SHOW_SERVICE_TEST_DATA);
        ShowServiceFixture fixture;
        const QString problem = fixture.Start(
            {"--tls-cert", data + "/loopback_cert.pem", "--tls-key", data + "/loopback_key.pem"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(fixture.BaseUrl().startsWith("https://"));
        // The test's own certificate for 127.0.0.1 is the only authority trusted.
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        // Replaces the system's authorities for this configuration only; the default configuration
        // stays as it is.
        trust.setCaCertificates(QSslCertificate::fromPath(data + "/loopback_cert.pem"));

        QNetworkRequest request(QUrl(fixture.BaseUrl() + "api/v1/show/file?name=show.json"));
        request.setSslConfiguration(trust);
        request.setRawHeader("Authorization", QByteArray("Bearer ") + ShowServiceFixture::kCredential);
        // Shorter than the 15 s wait below, so a stalled transfer finishes as a failed reply and
        // the status check reports it.
        request.setTransferTimeout(10000);
        QNetworkReply* reply = manager_.get(request);
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 15000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->readAll(), ShowServiceFixture::ShowJson());
        delete reply;

        QSslSocket socket;
        socket.setSslConfiguration(trust);
        // Connects by the address the certificate was made out for, as the handshake also checks
        // the peer's name.
        socket.connectToHostEncrypted("127.0.0.1", Port(fixture));
        QVERIFY2(socket.waitForEncrypted(10000), qPrintable(socket.errorString()));
        socket.write("POST /api/v1/logs HTTP/1.1\r\nContent-Length: 900000000\r\n\r\n");
        QByteArray received;
        const QDeadlineTimer deadline(10000);
        while (StatusOf(received) == 0 && !deadline.hasExpired() && socket.waitForReadyRead(200))
            received += socket.readAll();
        QCOMPARE(StatusOf(received), 413);
    }

    void download_links_are_kept_per_show()
    {
        ShowServiceFixture fixture;
        fixture.AddShow("other", "other-credential", "other-director");
        const QString problem = fixture.Start({"--max-tokens-per-show", "3"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Any status but 200 gives an empty token, so callers need only check for that.
        auto link = [&](const QByteArray& credential) {
            const Answer answer = Get(fixture, "api/v1/logs/link?major=1&minor=0", credential);
            return answer.status == 200 ? answer.json()["token"].toString().toLatin1() : QByteArray();
        };
        auto download = [&](const QByteArray& token) {
            return Get(fixture, "api/v1/logs/download", {}, {{"X-Kivo-Download-Token", token}}).status;
        };

        const QByteArray demoToken = link(ShowServiceFixture::kCredential);
        QVERIFY(!demoToken.isEmpty());
        // Ten links for the other show are far over the cap of 3. That the first show's token
        // still works afterwards proves that the cap is counted for each show separately.
        for (int i = 0; i < 10; ++i)
            QVERIFY(!link("other-credential").isEmpty());
        QCOMPARE(download(demoToken), 200);

        QList<QByteArray> tokens;
        for (int i = 0; i < 6; ++i)
            tokens << link(ShowServiceFixture::kCredential);
        // Six new links against a cap of 3 push out the oldest: tokens 0 to 2 give 404, tokens 3
        // to 5 still download.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(download(tokens[i]), i < 3 ? 404 : 200);
    }
};

// Runs without a display. The class is declared in a source file, so its moc output has to be
// included after it.
QTEST_GUILESS_MAIN(TestShowServiceLimits)
#include "tst_show_service_limits.moc"
