/*
 * Sends real UDP datagrams between an OSC client or a bare QUdpSocket and an OSC server on this
 * machine, and checks what the server calls, logs or refuses. Servers are mostly opened on port 0,
 * so the system picks a free port that the test reads back with port(). The procs given to a
 * server write into a list, counter or flag owned by the test, which therefore has to outlive the
 * server. Datagrams are read while the QTRY macros spin the event loop. To show that something was
 * not received, a test sends a second message and looks once that one is in.
 */
#include "osc_message_writer.h"
#include "osc_server.h"
#include "osc_udp_client.h"
#include "support/recording_procs.h"
#include "support/stderr_capture.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using namespace kivo::osc;

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);
// An upper limit, not a delay: the QTRY macros return as soon as their condition holds.
constexpr int kTimeoutMs = 5000;

// Tells when the server has destroyed it.
class ProbeProcs : public RecordingProcs
{
public:
    ProbeProcs(QStringList* calls, bool* destroyed) : RecordingProcs(calls), destroyed_(destroyed) {}
    // Writes through the pointer, so the flag must outlive the server that owns this object.
    ~ProbeProcs() override { *destroyed_ = true; }

private:
    bool* destroyed_;
};

// On the first message it posts a marker through the event loop: the marker
// lands among the messages only if the server lets the loop run mid-flood.
class MarkingProcs : public RecordingProcs
{
public:
    explicit MarkingProcs(QStringList* calls) : RecordingProcs(calls), calls_(calls) {}

    // The message is recorded before the marker is posted, so the marker can land at index 1 at
    // the earliest.
    void MessageReceived(const OscMessage& message) override
    {
        RecordingProcs::MessageReceived(message);
        if (!posted_) {
            // Set once and not reset, so a flood of 150 messages yields 151 entries in all.
            posted_ = true;
            // The lambda captures the list and not this object, so the posted call needs just the
            // list to be alive when it runs.
            QStringList* calls = calls_;
            // The queued connection is the point: a direct call would append the marker at once
            // and say nothing about whether the event loop had a turn.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [calls] { calls->append(QStringLiteral("marker")); },
                Qt::QueuedConnection);
        }
    }

private:
    QStringList* calls_;
    bool posted_ = false;
};

// Counts NextBar, the marker that all sent before it was read; reports its
// failures through the interface's own Error, onto standard error.
class LoggingProcs : public OscProcInterface
{
public:
    explicit LoggingProcs(int* nextBars) : nextBars_(nextBars) {}
    void NextBar(const std::string&, const std::string&) override { ++*nextBars_; }

private:
    int* nextBars_;
};

// An OSC string of text: its zero byte and padding.
QByteArray OscString(const QByteArray& text)
{
    // The zero byte is added even when the text already fills a multiple of four: 4 bytes become 5
    // and then 8, while 3 bytes become 4 with no further padding.
    QByteArray bytes = text + '\0';
    while (bytes.size() % 4 != 0)
        bytes += '\0';
    return bytes;
}

} // namespace

class TestOscUdp : public QObject
{
    Q_OBJECT

private slots:
    void client_to_server()
    {
        QStringList calls;
        OscServer server(0, std::make_unique<RecordingProcs>(&calls));
        QVERIFY(server.port() != 0);
        OscUdpClient client;
        QVERIFY(client.Send(QStringLiteral("/kivo/song/4/play"), kLoopback, server.port()));
        QVERIFY(client.Send(QStringLiteral("/kivo/fadeto -6 2.5"), kLoopback, server.port()));
        // The level is given in decibels and arrives as a gain: 10^(-6/20) is 0.50119. The time of
        // 2.5 comes before it in the recorded call, the reverse of the order in the message.
        QTRY_COMPARE_WITH_TIMEOUT(calls,
                                  (QStringList{"MessageReceived|/kivo/song/4/play", "Play||4",
                                               "MessageReceived|/kivo/fadeto", "FadeTo|||2.5|0.50119|false"}),
                                  kTimeoutMs);
    }

    void bad_datagram_only_writes_its_failure()
    {
        QStringList calls;
        OscServer server(0, std::make_unique<RecordingProcs>(&calls));
        StderrCapture capture;
        QUdpSocket sender;
        // The length is spelled out to keep the zero byte, at which a plain C string would end.
        // Eight characters and the zero make 9 bytes, three short of the 12 that a padded OSC
        // string takes.
        QCOMPARE(sender.writeDatagram(QByteArray("/kivo/pl\0", 9), kLoopback, server.port()), 9);
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(capture.text()),
                                  QStringLiteral("The OSC string /kivo/pl is larger than buffer while zero padding.\n"),
                                  kTimeoutMs);
        // The failure text is already there, so the datagram has been handled and an empty list
        // means that no proc was called for it.
        QCOMPARE(calls, QStringList());
    }

    void flood_of_faulty_datagrams_leaves_a_short_log_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        // Far longer than the 240 bytes a log line may have, so text copied whole into the log
        // would fail the test.
        QByteArray junk(1200, 'j');
        // Plants a terminal clear-screen sequence every 40 bytes, 30 in all. Each replaces four
        // bytes with four, so the length stays 1200.
        for (int i = 0; i < junk.size(); i += 40)
            junk.replace(i, 4, "\x1b[2J");
        // The padding is cut off: the reader names the whole string.
        QTest::newRow("does not parse") << QByteArray("/kivo/" + junk + "\0", 6 + junk.size() + 1);
        // 1211 characters and the zero byte make 1212, a multiple of four, so the string is well
        // formed and the fault lies in its address.
        QTest::newRow("unknown address part") << OscString("/kivo/" + junk + "/play");
    }

    void flood_of_faulty_datagrams_leaves_a_short_log()
    {
        QFETCH(QByteArray, datagram);
        int nextBars = 0;
        OscServer server(kLoopback, 0, std::make_unique<LoggingProcs>(&nextBars));
        StderrCapture capture;
        QUdpSocket sender;
        const QByteArray marker = EncodeOscMessage(QStringLiteral("/kivo/nextbar"));
        const int rounds = 20;
        const int perRound = 50; // a round fits any receive buffer
        // Each round waits for its marker before the next begins. Without that wait 1000 datagrams
        // could overflow the receive buffer, and the system would drop some unseen, the markers
        // among them.
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < perRound; ++i)
                QCOMPARE(sender.writeDatagram(datagram, kLoopback, server.port()), datagram.size());
            QCOMPARE(sender.writeDatagram(marker, kLoopback, server.port()), marker.size());
            QTRY_COMPARE_WITH_TIMEOUT(nextBars, round + 1, kTimeoutMs);
        }
        const QByteArray log = QByteArray::fromStdString(capture.text());
        const QList<QByteArray> lines = log.split('\n');
        // A few lines per ten seconds, however long the flood took; one a datagram would be a thousand.
        QVERIFY2(lines.size() < 50, qPrintable(QString::number(lines.size())));
        // Splitting an empty log still gives one empty element, so more than one means that at
        // least one whole line was written: silence is a failure too.
        QVERIFY2(lines.size() > 1, log.constData());
        for (const QByteArray& line : lines)
            QVERIFY2(line.size() <= 240, line.constData());
        // The escape bytes in the datagrams must not come through, or a sender could clear the
        // terminal that shows the log.
        QVERIFY(!log.contains('\x1b'));
    }

    // 127.0.0.2 is this machine too, but not the address 127.0.0.1.
    void bound_to_the_address_it_is_given_data()
    {
        QTest::addColumn<QHostAddress>("address");
        QTest::addColumn<bool>("heardOnOther");
        QTest::newRow("loopback") << kLoopback << false;
        QTest::newRow("every interface") << QHostAddress(QHostAddress::Any) << true;
    }

    void bound_to_the_address_it_is_given()
    {
        QFETCH(QHostAddress, address);
        QFETCH(bool, heardOnOther);
        QStringList calls;
        OscServer server(address, 0, std::make_unique<RecordingProcs>(&calls));
        QCOMPARE(server.address(), address);
        QUdpSocket sender;
        const QByteArray other = EncodeOscMessage(QStringLiteral("/kivo/prevbar"));
        // A full byte count says that the system took the datagram, not that a socket received it,
        // so this holds for both rows.
        QCOMPARE(sender.writeDatagram(other, QHostAddress(QStringLiteral("127.0.0.2")), server.port()), other.size());
        const QByteArray play = EncodeOscMessage(QStringLiteral("/kivo/play"));
        QCOMPARE(sender.writeDatagram(play, kLoopback, server.port()), play.size());
        QTRY_VERIFY_WITH_TIMEOUT(calls.contains(QStringLiteral("Play||")), kTimeoutMs);
        // Gives a datagram still waiting another chance to be read before its absence is checked.
        QCoreApplication::processEvents();
        QCOMPARE(calls.contains(QStringLiteral("PrevBar||")), heardOnOther);
    }

    void second_server_on_the_port_throws()
    {
        QStringList calls;
        OscServer first(0, std::make_unique<RecordingProcs>(&calls));
        bool destroyed = false;
        QString failure;
        try {
            OscServer second(first.port(), std::make_unique<ProbeProcs>(&calls, &destroyed));
        } catch (const std::runtime_error& e) {
            failure = QString::fromUtf8(e.what());
        }
        const QString prefix = QStringLiteral("Unable to bind to OSC server port %1: ").arg(first.port());
        // Something has to follow the prefix, so that the failure carries a reason and not just
        // the port.
        QVERIFY2(failure.startsWith(prefix) && failure.size() > prefix.size(), qPrintable(failure));
        // The constructor threw, so no server destructor ran; the procs must be released on that
        // path as well.
        QVERIFY(destroyed);

        // the first server still has the port
        OscUdpClient client;
        QVERIFY(client.Send(QStringLiteral("/kivo/stop"), kLoopback, first.port()));
        // The one stop message is expected to leave three entries, one more than a nextbar message
        // does.
        QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 3, kTimeoutMs);
    }

    void deleting_the_server_frees_the_port()
    {
        QStringList calls;
        bool destroyed = false;
        auto server = std::make_unique<OscServer>(0, std::make_unique<ProbeProcs>(&calls, &destroyed));
        const quint16 port = server->port();
        // The port must be free when the destructor returns, as the next server binds to it with
        // no event loop turn in between.
        server.reset();
        QVERIFY(destroyed);
        OscServer again(port, std::make_unique<RecordingProcs>(&calls));
        QCOMPARE(again.port(), port);
        OscUdpClient client;
        QVERIFY(client.Send(QStringLiteral("/kivo/nextbar"), kLoopback, port));
        QTRY_COMPARE_WITH_TIMEOUT(calls, (QStringList{"MessageReceived|/kivo/nextbar", "NextBar||"}), kTimeoutMs);
    }

    // A flood must not hold the event loop until the socket is empty.
    void flood_lets_the_event_loop_run()
    {
        QStringList calls;
        OscServer server(0, std::make_unique<MarkingProcs>(&calls));
        QUdpSocket sender;
        // This bare address leaves a single entry per datagram, so list positions can be read as
        // message numbers.
        const QByteArray datagram = EncodeOscMessage(QStringLiteral("/kivo/"));
        const int count = 150; // all of them fit the receive buffer
        for (int i = 0; i < count; ++i)
            QCOMPARE(sender.writeDatagram(datagram, kLoopback, server.port()), datagram.size());
        QTRY_COMPARE_WITH_TIMEOUT(calls.size(), count + 1, kTimeoutMs);
        const qsizetype marker = calls.indexOf(QStringLiteral("marker"));
        // Had all 150 messages been read in one go, the marker would stand at index 150, behind
        // them; any smaller index shows that the loop ran in between.
        QVERIFY2(marker > 0 && marker < count, qPrintable(QString::number(marker)));
    }

    // After a flood is read the socket must go on reporting what comes next,
    // whichever way the flood divided into passes.
    void reading_goes_on_after_a_flood_data()
    {
        QTest::addColumn<int>("count");
        // The counts sit on 64, 128 and 192 and right beside some of them, where a reader working
        // in passes of 64 would end on an exactly full pass, one short of it or one over.
        for (const int count : {1, 63, 64, 65, 128, 129, 150, 192})
            QTest::addRow("%d", count) << count;
    }

    void reading_goes_on_after_a_flood()
    {
        QFETCH(int, count);
        QStringList calls;
        OscServer server(0, std::make_unique<RecordingProcs>(&calls));
        QUdpSocket sender;
        const QByteArray flood = EncodeOscMessage(QStringLiteral("/kivo/"));
        for (int i = 0; i < count; ++i)
            QCOMPARE(sender.writeDatagram(flood, kLoopback, server.port()), flood.size());
        QTRY_COMPARE_WITH_TIMEOUT(calls.size(), count, kTimeoutMs);
        // Lets any reading still scheduled from the flood finish, so that the next datagram has to
        // be noticed on its own account.
        QCoreApplication::processEvents();
        const QByteArray after = EncodeOscMessage(QStringLiteral("/kivo/play"));
        QCOMPARE(sender.writeDatagram(after, kLoopback, server.port()), after.size());
        // The play message adds two entries, its MessageReceived and its Play.
        QTRY_COMPARE_WITH_TIMEOUT(calls.size(), count + 2, kTimeoutMs);
        QCOMPARE(calls.last(), QStringLiteral("Play||"));
    }

    void send_refuses_what_cannot_go_out_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QHostAddress>("address");
        QTest::newRow("empty") << QString() << kLoopback;
        QTest::newRow("spaces only") << QStringLiteral("   ") << kLoopback;
        // a host name is no address; Qt would send to this machine instead
        QTest::newRow("host name") << QStringLiteral("/kivo/play") << QHostAddress(QStringLiteral("localhost"));
        QTest::newRow("null address") << QStringLiteral("/kivo/play") << QHostAddress();
        // 70000 characters exceed the 65535 bytes that the length field of a UDP header can
        // express.
        QTest::newRow("larger than a datagram")
            << QStringLiteral("/kivo/x \"%1\"").arg(QString(70000, u'a')) << kLoopback;
    }

    void send_refuses_what_cannot_go_out()
    {
        QFETCH(QString, message);
        QFETCH(QHostAddress, address);
        QUdpSocket receiver;
        // Bound to every interface, so a datagram that went out to some other address of this
        // machine would be caught as well.
        QVERIFY(receiver.bind(QHostAddress::Any, 0));
        OscUdpClient client;
        QVERIFY(!client.Send(message, address, receiver.localPort()));
        // what does arrive shows that nothing came before it
        QVERIFY(client.Send(QStringLiteral("/after"), kLoopback, receiver.localPort()));
        QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), kTimeoutMs);
        QCOMPARE(receiver.receiveDatagram().data(), EncodeOscMessage(QStringLiteral("/after")));
    }

    // A proxy the application or the system names is no way to a desk: the
    // datagram goes to its address itself.
    void send_goes_past_any_proxy()
    {
        QUdpSocket receiver;
        QVERIFY(receiver.bind(kLoopback, 0));
        // A SOCKS server on a port nobody listens on.
        QTcpServer unused;
        // Listening and closing again yields a port number that was free a moment ago, so a
        // connection to the proxy would be refused.
        QVERIFY(unused.listen(kLoopback, 0));
        const quint16 noServer = unused.serverPort();
        unused.close();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, kLoopback.toString(), noServer));
        OscUdpClient client;
        // The result is kept and checked later: a failing QVERIFY returns at once, and the proxy,
        // which holds for the whole process, would stay set for the tests that follow.
        const bool sent = client.Send(QStringLiteral("/direct"), kLoopback, receiver.localPort());
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        QVERIFY(sent);
        QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), kTimeoutMs);
        QCOMPARE(receiver.receiveDatagram().data(), EncodeOscMessage(QStringLiteral("/direct")));
    }

    void socket_error_is_reported_as_text()
    {
        OscUdpClient client;
        QSignalSpy errors(&client, &OscUdpClient::onError);
        QVERIFY(!client.Send(QStringLiteral("/kivo/x \"%1\"").arg(QString(70000, u'a')), kLoopback, 9));
        // The signal is delivered directly within this thread, so it has been counted by the time
        // Send returns and no waiting is needed.
        QCOMPARE(errors.size(), 1);
        const QString text = errors.first().first().toString();
        QVERIFY2(text.startsWith(QStringLiteral("OSC Socket Error Occured (%1): ")
                                     .arg(int(QAbstractSocket::DatagramTooLargeError))),
                 qPrintable(text));
    }
};

// The guiless main creates a QCoreApplication, which supplies the event loop the sockets need
// without a display.
QTEST_GUILESS_MAIN(TestOscUdp)
#include "tst_osc_udp.moc"
