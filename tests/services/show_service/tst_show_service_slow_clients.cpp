// Clients that hold the service without making progress: real connections
// on loopback to a show_service process with shortened deadlines. Linux
// routes all of 127/8 to lo, so 127.0.0.2 stands for another address.
#include "show_service_fixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr int kTrickleEveryMs = 200;
// Fewer connections than the service's listening queue holds (Qt's 50):
// past it the kernel completes handshakes the service never sees.
constexpr int kQueuedAtOnce = 16;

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

// One request from `from` in a socket of its own, answered within 5 s while
// the event loop runs on for every other socket; the status, 0 for none.
int AskFrom(const QHostAddress& from, quint16 port)
{
    QTcpSocket socket;
    if (!socket.bind(from))
        return 0;
    QByteArray received;
    QEventLoop loop;
    QObject::connect(&socket, &QAbstractSocket::connected, &loop, [&] {
        socket.write("GET /api/v1/logs/latest HTTP/1.1\r\n" + Credential() + "Connection: close\r\n\r\n");
    });
    QObject::connect(&socket, &QIODevice::readyRead, &loop, [&] {
        received += socket.readAll();
        if (LastStatusOf(received) != 0)
            loop.quit();
    });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    socket.connectToHost(kOneAddress, port);
    loop.exec();
    return LastStatusOf(received);
}

// Connections from each of a few addresses that send `opening` and then
// nothing more; each one the service closes is opened again at once, unless
// told otherwise.
class Reconnecting : public QObject
{
public:
    Reconnecting(quint16 port, QByteArray opening, bool reconnecting = true)
        : port_(port)
        , opening_(std::move(opening))
        , reconnecting_(reconnecting)
    {
    }

    void Open(const QHostAddress& from)
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->bind(from)) {
            delete socket;
            return;
        }
        connect(socket, &QAbstractSocket::connected, socket, [this, socket] { socket->write(opening_); });
        connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
        connect(socket, &QAbstractSocket::stateChanged, this, [this, socket, from](QAbstractSocket::SocketState state) {
            if (state != QAbstractSocket::UnconnectedState || socket->property("gone").toBool())
                return;
            socket->setProperty("gone", true);
            socket->deleteLater();
            ++closed_;
            if (reconnecting_)
                QTimer::singleShot(0, this, [this, from] { Open(from); });
        });
        socket->connectToHost(kOneAddress, port_);
    }

    int Connected() const
    {
        const auto sockets = findChildren<QTcpSocket*>();
        return static_cast<int>(std::count_if(sockets.begin(), sockets.end(), [](const QTcpSocket* socket) {
            return socket->state() == QAbstractSocket::ConnectedState;
        }));
    }
    int Closed() const { return closed_; }

private:
    quint16 port_;
    QByteArray opening_;
    bool reconnecting_;
    int closed_ = 0;
};

QHostAddress Address(int second, int fourth)
{
    return QHostAddress(QString("127.0.%1.%2").arg(second).arg(fourth));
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
        QTest::newRow("a head trickled in past the usual deadline")
            << QStringList() << QByteArray("GET /api/v1/show/files HTTP/1.1\r\n") << QByteArray("X") << 1 << 5000
            << 408;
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
                                               QString::number(4 * kMiB), "--idle-timeout-ms", "20000"});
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

    void others_are_served_while_slow_clients_fill_every_slot_data()
    {
        QTest::addColumn<QByteArray>("opening"); // of each slow client
        QTest::addColumn<bool>("fromTheirAddress"); // the others ask from an address of theirs
        QTest::addColumn<bool>("reconnecting"); // each slow client closed comes back at once

        const QByteArray slowHead = "GET /api/v1/show/files HTTP/1.1\r\n";
        QTest::newRow("heads begun") << slowHead << false << true;
        // A client that shares its address with one reconnecting all the
        // time only ever takes turns with it.
        QTest::newRow("heads begun, asking from their address") << slowHead << true << false;
        QTest::newRow("bodies begun") << QByteArray(UploadHead(1000) + "\r\n{") << false << true;
        QTest::newRow("nothing sent") << QByteArray() << false << true;
    }

    // 8 addresses each at their share of 8 fill the 64 slots; the head
    // deadline is long.
    void others_are_served_while_slow_clients_fill_every_slot()
    {
        QFETCH(QByteArray, opening);
        QFETCH(bool, fromTheirAddress);
        QFETCH(bool, reconnecting);
        ShowServiceFixture fixture;
        const QString problem = fixture.Start({"--max-connections", "64", "--max-connections-per-peer", "8",
                                               "--idle-timeout-ms", "30000", "--head-timeout-ms", "30000"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        Reconnecting slow(Port(fixture), opening, reconnecting);
        for (int address = 0; address < 8; ++address) {
            for (int i = 0; i < 8; ++i)
                slow.Open(Address(0, 2 + address));
            if ((address + 1) * 8 % kQueuedAtOnce == 0)
                QTRY_COMPARE_WITH_TIMEOUT(slow.Connected(), (address + 1) * 8, 10000);
        }
        QTest::qWait(300); // what they sent is read
        QCOMPARE(slow.Closed(), 0);

        for (int i = 0; i < 10; ++i) {
            const QHostAddress from = fromTheirAddress ? Address(0, 2 + i % 8) : Address(0, 100 + i);
            QCOMPARE(AskFrom(from, Port(fixture)), 200);
        }
        QVERIFY(slow.Closed() > 0); // the answers made room by closing them
    }

    // Slow clients and newcomers take turns in the 16 slots while an upload
    // that keeps its pace, there longest, goes on to its end.
    void an_upload_keeping_its_pace_keeps_its_connection()
    {
        ShowServiceFixture fixture;
        const QString problem = fixture.Start({"--max-connections", "16", "--max-connections-per-peer", "4",
                                               "--idle-timeout-ms", "30000", "--head-timeout-ms", "30000"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const auto upload = Connect(Address(0, 50), Port(fixture));
        QCOMPARE(LastStatusOf(Exchange(*upload, UploadHead(kMiB) + "Expect: 100-continue\r\n\r\n")), 100);
        QByteArray received;
        connect(upload.get(), &QIODevice::readyRead, upload.get(), [&] { received += upload->readAll(); });
        // 64 KiB at once and every 100 ms after: 1 MiB in 1.5 s.
        qint64 sent = 0;
        auto send = [&] {
            const qint64 piece = std::min<qint64>(64 * 1024, kMiB - sent);
            upload->write(QByteArray(static_cast<qsizetype>(piece), 'a'));
            sent += piece;
        };
        send();
        QTimer pace;
        connect(&pace, &QTimer::timeout, upload.get(), [&] {
            send();
            if (sent >= kMiB)
                pace.stop();
        });
        pace.start(100);

        Reconnecting slow(Port(fixture), "GET /api/v1/show/files HTTP/1.1\r\n");
        for (int i = 0; i < 15; ++i)
            slow.Open(Address(0, 2 + i % 4));
        QTRY_COMPARE_WITH_TIMEOUT(slow.Connected(), 15, 5000);
        QTest::qWait(200); // what they sent is read
        for (int i = 0; sent < kMiB && i < 100; ++i)
            QCOMPARE(AskFrom(Address(0, 100 + i % 10), Port(fixture)), 200);
        QTRY_VERIFY_WITH_TIMEOUT(LastStatusOf(received) != 0 || upload->state() != QAbstractSocket::ConnectedState,
                                 10000);
        QCOMPARE(LastStatusOf(received), 400); // read in full, and no change log
        QVERIFY(slow.Closed() > 0);
    }

    void uploads_get_through_while_slow_uploads_hold_the_budget_data()
    {
        QTest::addColumn<QList<QHostAddress>>("slow"); // one slow upload from each
        QTest::addColumn<QHostAddress>("from");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<int>("status"); // 400: read in full, and no change log

        const auto a = Address(0, 2);
        const auto b = Address(0, 3);
        const QList<QHostAddress> networks{Address(1, 2), Address(2, 2), Address(3, 2), Address(4, 2)};
        QTest::newRow("two addresses with two each") << QList<QHostAddress>{a, a, b, b} << Address(0, 4) << 0 << 400;
        QTest::newRow("many addresses of one network")
            << QList<QHostAddress>{a, b, Address(0, 4), Address(0, 5), Address(0, 6)} << Address(5, 2) << 0 << 400;
        QTest::newRow("addresses of many networks, a while behind") << networks << Address(5, 2) << 1500 << 400;
        QTest::newRow("addresses of many networks, just begun") << networks << Address(5, 2) << 0 << 503;
        QTest::newRow("an address at its share, a while behind") << QList<QHostAddress>{a} << a << 1500 << 503;
    }

    // The budget holds four largest bodies.
    void uploads_get_through_while_slow_uploads_hold_the_budget()
    {
        QFETCH(QList<QHostAddress>, slow);
        QFETCH(QHostAddress, from);
        QFETCH(int, afterMs);
        QFETCH(int, status);
        ShowServiceFixture fixture;
        const QString problem = fixture.Start({"--max-body-bytes", QString::number(kMiB), "--max-body-bytes-in-all",
                                               QString::number(4 * kMiB), "--idle-timeout-ms", "30000"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        std::vector<std::unique_ptr<QTcpSocket>> holding;
        for (const QHostAddress& address : slow) {
            holding.push_back(Connect(address, Port(fixture)));
            // Asked for its body or not, it sends one byte and no more.
            Exchange(*holding.back(), UploadHead(kMiB) + "Expect: 100-continue\r\n\r\n");
            holding.back()->write("{");
            holding.back()->waitForBytesWritten(1000);
        }
        QTest::qWait(afterMs);

        const auto upload = Connect(from, Port(fixture));
        QCOMPARE(LastStatusOf(Exchange(*upload, UploadHead(kMiB) + "\r\n" + QByteArray(kMiB, 'a'))), status);
    }

    // Slow uploaders of many networks, each back with a new slow body as
    // soon as its last is cut off, leave only bodies just begun; an upload
    // still gets through, as the addresses just cut off get no grace.
    void uploads_get_through_while_cut_off_slow_uploads_come_back_at_once()
    {
        ShowServiceFixture fixture;
        const QString problem = fixture.Start({"--max-body-bytes", QString::number(kMiB), "--max-body-bytes-in-all",
                                               QString::number(4 * kMiB), "--idle-timeout-ms", "30000"});
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QList<QHostAddress> networks{Address(1, 2), Address(2, 2), Address(3, 2), Address(4, 2)};
        std::vector<std::unique_ptr<QTcpSocket>> holding;
        const auto holdFrom = [&](const QHostAddress& address) {
            auto socket = Connect(address, Port(fixture));
            Exchange(*socket, UploadHead(kMiB) + "Expect: 100-continue\r\n\r\n");
            socket->write("{");
            socket->waitForBytesWritten(1000);
            return socket;
        };
        for (const QHostAddress& address : networks)
            holding.push_back(holdFrom(address));
        QTest::qWait(1500);
        // Each upload cuts off one of them, which comes straight back; after
        // as many rounds as there are of them, every body held is new.
        for (int round = 0; round <= networks.size(); ++round) {
            const auto upload = Connect(Address(5, 2), Port(fixture));
            QCOMPARE(LastStatusOf(Exchange(*upload, UploadHead(kMiB) + "\r\n" + QByteArray(kMiB, 'a'))), 400);
            int cut = 0;
            for (std::size_t i = 0; i < holding.size(); ++i) {
                holding[i]->waitForReadyRead(0);
                if (holding[i]->state() == QAbstractSocket::ConnectedState && LastStatusOf(holding[i]->peek(4096)) == 0)
                    continue;
                holding[i] = holdFrom(networks.at(static_cast<int>(i)));
                ++cut;
            }
            QCOMPARE(cut, 1);
        }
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
