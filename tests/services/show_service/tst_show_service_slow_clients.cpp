// Clients that hold the service without making progress: real connections
// on loopback to a show_service process with shortened deadlines. Linux
// routes all of 127/8 to lo, so 127.0.0.2 stands for another address.
#include "show_service_fixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr int kTrickleEveryMs = 200;

const QHostAddress kOneAddress("127.0.0.1");
const QHostAddress kOtherAddress("127.0.0.2");

QByteArray Credential()
{
    return QByteArray("Authorization: Bearer ") + ShowServiceFixture::kCredential + "\r\n";
}

QByteArray UploadHead(qint64 length)
{
    return "POST /api/v1/logs HTTP/1.1\r\n" + Credential() + "Content-Length: " + QByteArray::number(length) + "\r\n";
}

// The status of the last answer in `bytes`, 0 when there is none.
int LastStatusOf(const QByteArray& bytes)
{
    const qsizetype at = bytes.lastIndexOf("HTTP/1.1 ");
    if (at < 0 || bytes.indexOf("\r\n\r\n", at) < 0)
        return 0;
    return bytes.mid(at + 9, 3).toInt();
}

quint16 Port(const ShowServiceFixture& fixture)
{
    return static_cast<quint16>(QUrl(fixture.BaseUrl()).port());
}

// A connection from `from` to the service, connected (bounded wait) or not.
std::unique_ptr<QTcpSocket> Connect(const QHostAddress& from, quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->bind(from))
        return socket;
    socket->connectToHost(kOneAddress, port);
    socket->waitForConnected(5000);
    return socket;
}

// Writes `bytes` and reads until an answer with a status comes or the
// connection ends; what arrived.
QByteArray Exchange(QTcpSocket& socket, const QByteArray& bytes)
{
    socket.write(bytes);
    QByteArray received;
    const QDeadlineTimer deadline(10000);
    while (LastStatusOf(received) == 0 && !deadline.hasExpired()
           && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(100);
        received += socket.readAll();
    }
    return received + socket.readAll();
}

int ConnectedCount(const std::vector<std::unique_ptr<QTcpSocket>>& sockets)
{
    for (const auto& socket : sockets)
        socket->waitForReadyRead(1); // lets each see a close
    return static_cast<int>(std::count_if(sockets.begin(), sockets.end(), [](const auto& socket) {
        return socket->state() == QAbstractSocket::ConnectedState;
    }));
}

} // namespace

class TestShowServiceSlowClients : public QObject
{
    Q_OBJECT

private slots:
    void cut_off_at_the_deadline_data()
    {
        QTest::addColumn<QStringList>("limits");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("trickle"); // sent one piece every 200 ms, over and over
        QTest::addColumn<int>("pieceBytes");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<int>("status"); // of the last answer, 0 for none

        const QStringList idle{"--idle-timeout-ms", "1000"};
        QTest::newRow("blank lines before a request") << idle << QByteArray() << QByteArray("\r\n") << 2 << 1000 << 0;
        QTest::newRow("blank lines a byte at a time") << idle << QByteArray() << QByteArray("\r\n") << 1 << 1000 << 0;
        QTest::newRow("blank lines after an answer")
            << idle << QByteArray("GET /api/v1/logs/latest HTTP/1.1\r\n" + Credential() + "\r\n")
            << QByteArray("\r\n") << 2 << 1000 << 200;
        QTest::newRow("a head trickled in past its deadline")
            << QStringList{"--idle-timeout-ms", "5000", "--head-timeout-ms", "1000"}
            << QByteArray("GET /api/v1/show/files HTTP/1.1\r\n") << QByteArray("X") << 1 << 1000 << 408;
        QTest::newRow("a body trickled in past its deadline")
            << QStringList{"--idle-timeout-ms", "5000", "--body-timeout-ms", "1000"}
            << QByteArray(UploadHead(100000) + "\r\n") << QByteArray("a") << 1 << 1000 << 408;
    }

    void cut_off_at_the_deadline()
    {
        QFETCH(QStringList, limits);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, trickle);
        QFETCH(int, pieceBytes);
        QFETCH(int, deadlineMs);
        QFETCH(int, status);
        ShowServiceFixture fixture;
        const QString problem = fixture.Start(limits);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        const auto socket = Connect(kOneAddress, Port(fixture));
        QVERIFY(socket->state() == QAbstractSocket::ConnectedState);
        socket->write(first);
        QByteArray received;
        QElapsedTimer elapsed;
        elapsed.start();
        qsizetype next = 0;
        while (socket->state() == QAbstractSocket::ConnectedState && elapsed.elapsed() < 4 * deadlineMs + 4000) {
            socket->write(trickle.mid(next, pieceBytes));
            next = (next + pieceBytes) % trickle.size();
            socket->waitForBytesWritten(kTrickleEveryMs);
            QDeadlineTimer tick(kTrickleEveryMs);
            while (!tick.hasExpired() && socket->state() == QAbstractSocket::ConnectedState)
                socket->waitForReadyRead(static_cast<int>(std::max<qint64>(tick.remainingTime(), 1)));
            received += socket->readAll();
        }
        received += socket->readAll();
        const qint64 after = elapsed.elapsed();
        QVERIFY2(socket->state() != QAbstractSocket::ConnectedState,
                 qPrintable(QString("still open after %1 ms").arg(after)));
        QCOMPARE(LastStatusOf(received), status);
        QVERIFY2(after >= deadlineMs * 8 / 10 && after < deadlineMs + 2500, qPrintable(QString::number(after)));
    }

    // The address's connections are all mid-request, none idle.
    void another_address_is_served_while_one_holds_its_connections()
    {
        ShowServiceFixture fixture;
        const QString problem = fixture.Start({"--max-connections", "8", "--idle-timeout-ms", "20000"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        std::vector<std::unique_ptr<QTcpSocket>> holding;
        for (int i = 0; i < 8; ++i) {
            holding.push_back(Connect(kOneAddress, Port(fixture)));
            holding.back()->write("GET /api/v1/show/files HTTP/1.1\r\n");
            holding.back()->waitForBytesWritten(1000);
        }
        QTest::qWait(500); // the heads begun are read

        const auto other = Connect(kOtherAddress, Port(fixture));
        const QByteArray answer =
            Exchange(*other, "GET /api/v1/logs/latest HTTP/1.1\r\n" + Credential() + "Connection: close\r\n\r\n");
        QCOMPARE(LastStatusOf(answer), 200);
        QTRY_COMPARE_WITH_TIMEOUT(ConnectedCount(holding), 4, 5000);
    }

    void another_address_uploads_while_one_holds_its_body_share()
    {
        ShowServiceFixture fixture;
        const QString problem = fixture.Start({"--max-body-bytes", QString::number(kMiB), "--max-body-bytes-in-all",
                                               QString::number(2 * kMiB), "--idle-timeout-ms", "20000"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QByteArray waitForGoAhead = UploadHead(kMiB) + "Expect: 100-continue\r\n\r\n";

        // An upload that holds its bytes once it is asked for its body.
        const auto holding = Connect(kOneAddress, Port(fixture));
        QCOMPARE(LastStatusOf(Exchange(*holding, waitForGoAhead)), 100);
        holding->write("{");
        const auto second = Connect(kOneAddress, Port(fixture));
        QCOMPARE(LastStatusOf(Exchange(*second, waitForGoAhead)), 503);

        const auto other = Connect(kOtherAddress, Port(fixture));
        QCOMPARE(LastStatusOf(Exchange(*other, UploadHead(kMiB) + "\r\n" + QByteArray(kMiB, 'a'))),
                 400); // read in full, and no change log
    }

    void a_new_client_of_a_full_address_replaces_its_longest_idle_one()
    {
        ShowServiceFixture fixture;
        const QString problem = fixture.Start({"--max-connections-per-peer", "4", "--idle-timeout-ms", "30000"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 4; ++i) {
            idle.push_back(Connect(kOneAddress, Port(fixture)));
            idle.back()->write("\r\n");
            idle.back()->waitForBytesWritten(1000);
        }
        QTest::qWait(200);
        QCOMPARE(ConnectedCount(idle), 4);

        const auto next = Connect(kOneAddress, Port(fixture));
        const QByteArray answer =
            Exchange(*next, "GET /api/v1/logs/latest HTTP/1.1\r\n" + Credential() + "Connection: close\r\n\r\n");
        QCOMPARE(LastStatusOf(answer), 200);
        QTRY_COMPARE_WITH_TIMEOUT(ConnectedCount(idle), 3, 5000);
    }
};

QTEST_GUILESS_MAIN(TestShowServiceSlowClients)
#include "tst_show_service_slow_clients.moc"
