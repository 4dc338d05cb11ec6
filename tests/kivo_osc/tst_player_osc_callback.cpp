// The player's OSC cue callback: real datagrams to a receiver on 127.0.0.1,
// from a player of the demo show whose playing state the test sets.
#include "kivo_player_osc_callback.h"
#include "support/recording_procs.h"
#include "support/stderr_capture.h"

#include "demo_show_writer.h"
#include "osc_message_reader.h"
#include "osc_server.h"

#include "kivo_core/editor.h"
#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/midi_input.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/player_options.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QUdpSocket>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr int kWaitMs = 5000;

// Offers no sources and throws on Open, so the player runs without MIDI hardware and an attempt to
// use some would show.
class NoMidi : public kivo::player::MidiInput
{
public:
    std::vector<std::string> SourceNames() override { return {}; }
    void Open(unsigned, MessageFunction) override { throw std::runtime_error("no MIDI in tests"); }
    void Close() override {}
};

class PlayingPlayer : public kivo::Pellora2Interface
{
public:
    using kivo::Pellora2Interface::Pellora2Interface;
    // Answers from the flag instead of the transport, so a test can switch playing on and off
    // without running the show. The flag is atomic because cues are handled on pool threads while
    // the test thread sets it.
    bool GetIsPlaying() const override { return playing.load(); }
    std::atomic<bool> playing{true};
};

// Datagrams arriving on a port of its own, with the time each came.
class Receiver
{
public:
    Receiver()
    {
        socket_.bind(QHostAddress::LocalHost, 0);
        timer_.start();
        // The lambda captures this with no context object; the connection ends with socket_, which
        // is a member, so it cannot outlive the receiver.
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
            // Reads until nothing is pending: several datagrams may stand behind one readyRead,
            // and the signal is not repeated while some are left unread.
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket_.receiveDatagram();
                texts.append(Describe(datagram.data()));
                // Appended together with the text, so times[i] belongs to texts[i]. It counts
                // milliseconds since construction or the last Restart.
                times.append(timer_.elapsed());
            }
        });
    }
    quint16 Port() const { return socket_.localPort(); }
    void Restart() { timer_.restart(); }

    // Turns a datagram back into the form a cue is written in: the address "/lights/cue" with the
    // integer 1 gives "/lights/cue 1", so tests compare it with the cue's own text. A parse
    // failure becomes text as well, since an exception must not leave the readyRead handler that
    // calls this.
    static QString Describe(const QByteArray& bytes)
    {
        try {
            std::size_t consumed = 0;
            const kivo::osc::OscMessage message =
                kivo::osc::ParseOscMessage(bytes.constData(), static_cast<std::size_t>(bytes.size()), consumed);
            QString text = QString::fromStdString(message.address);
            // An int argument shows as a number, any other as its tag and text.
            for (const auto& param : message.params) {
                if (param->type == kivo::osc::OscParamType::Int32)
                    text += QLatin1Char(' ') + QString::number(param->ToInt32());
                else
                    text += QStringLiteral(" %1:").arg(kivo::osc::OscTagOf(param->type))
                            + QString::fromStdString(param->ToString());
            }
            return text;
        } catch (const std::exception& failure) {
            return QStringLiteral("unreadable: ") + failure.what();
        }
    }

    QStringList texts;
    QList<qint64> times;

private:
    QUdpSocket socket_;
    QElapsedTimer timer_;
};

// The two leading numbers are the same for each cue here; tests vary the message and the network
// id.
CL::Osc Cue(const std::string& message, const std::string& networkId)
{
    return CL::Osc(480, 2, CL::OscProperties(message, networkId));
}

} // namespace

class TestPlayerOscCallback : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder_;
    std::shared_ptr<PlayingPlayer> player_;
    std::unique_ptr<Receiver> receiver_;

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // The show has to be on disk before the player is constructed on that folder.
        kivo::demo::DemoShowWriter::Write(folder_.path().toStdString());
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<NoMidi>();
        player_ = std::make_shared<PlayingPlayer>(folder_.path().toStdString(),
                                                  folder_.filePath("data").toStdString(), nullptr, std::move(options));
    }

    // Runs before each test function. A new receiver starts with empty lists, and the networks are
    // rewritten to point at its port.
    void init()
    {
        receiver_ = std::make_unique<Receiver>();
        QVERIFY(receiver_->Port() != 0);
        // One player serves all the tests, and not_playing_sends_nothing leaves this false.
        player_->playing = true;
        // Both entries carry the receiver's port, so a cue sent to the host name would show up
        // here if the name were looked up.
        player_->GetChangeLogEditor()->UpdateNetworks(
            {CL::NetworkPath("Desk", "desk", "127.0.0.1", receiver_->Port()),
             CL::NetworkPath("By name", "named", "localhost", receiver_->Port())});
    }

    void cleanupTestCase()
    {
        receiver_.reset();
        // The player is shut down and released while folder_ still exists, as QTemporaryDir
        // deletes the directory when it is destroyed.
        player_->Shutdown();
        player_.reset();
    }

    void pool_of_eight_time_critical_threads()
    {
        kivo::KivoPlayerOscCallback callback(55037);
        // nine_delayed_cues_go_as_eight_then_one builds on this number.
        QCOMPARE(callback.GetThreadPool().maxThreadCount(), 8);
        QCOMPARE(callback.GetThreadPool().threadPriority(), QThread::TimeCriticalPriority);
        QCOMPARE(callback.GetDefaultPort(), quint16(55037));
        callback.SetDefaultPort(9000);
        QCOMPARE(callback.GetDefaultPort(), quint16(9000));
    }

    void cue_reaches_its_destination()
    {
        // The default port is 1, not the receiver's, so an arriving cue must have found its
        // destination through the "desk" entry.
        kivo::KivoPlayerOscCallback callback(1);
        callback.SetPlayer(player_);
        // Sent from a pool thread: QSignalSpy would be written there while read here.
        std::atomic<int> sent{0};
        QObject::connect(&callback, &kivo::KivoPlayerOscCallback::OutgoingNotification, &callback,
                         [&sent] { ++sent; }, Qt::DirectConnection);
        callback.ExecuteEvent(Cue("/lights/cue 1", "desk"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(receiver_->texts, QStringList{"/lights/cue 1"}, kWaitMs);
        // Waited for separately, as the datagram can be read here before the pool thread has
        // raised the signal.
        QTRY_COMPARE_WITH_TIMEOUT(sent.load(), 1, kWaitMs);
    }

    void unknown_network_goes_to_the_default_port()
    {
        // Here the default port is the receiver's, so the cue arrives by the fallback although its
        // network id is not in the list.
        kivo::KivoPlayerOscCallback callback(receiver_->Port());
        callback.SetPlayer(player_);
        StderrCapture capture;
        callback.ExecuteEvent(Cue("/lights/cue 2", "no-such-network"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(receiver_->texts, QStringList{"/lights/cue 2"}, kWaitMs);
        // The beginning and the end are checked; the reason between them is left open.
        QVERIFY2(QString::fromStdString(capture.text())
                     .startsWith(QStringLiteral("Unable to fully configure OSC Send command: ")),
                 capture.text().c_str());
        QVERIFY(QString::fromStdString(capture.text())
                    .endsWith(QStringLiteral(". Using default values of localhost:%1\n").arg(receiver_->Port())));
    }

    // With OSC on, the default destination is our own server's port: a cue
    // sent there would drive our own transport.
    void cues_to_our_own_server_are_dropped_and_said_once()
    {
        QStringList calls;
        kivo::osc::OscServer server(0, std::make_unique<RecordingProcs>(&calls));
        const quint16 own = server.port();
        player_->GetChangeLogEditor()->UpdateNetworks(
            {CL::NetworkPath("Desk", "desk", "127.0.0.1", receiver_->Port()),
             CL::NetworkPath("Ourselves", "self", "127.0.0.1", own),
             CL::NetworkPath("Every address", "any", "0.0.0.0", own)});
        // With the server's own port as the default, an unknown network id leads back to the
        // server too.
        kivo::KivoPlayerOscCallback callback(own);
        callback.SetPlayer(player_);
        // Sent from a pool thread: QSignalSpy would be written there while read here.
        std::atomic<int> sent{0};
        QObject::connect(&callback, &kivo::KivoPlayerOscCallback::OutgoingNotification, &callback,
                         [&sent] { ++sent; }, Qt::DirectConnection);
        StderrCapture capture;
        // Three ways to the same server, one of them taken twice, so the single log line is tested
        // both across destinations and for a repeated one.
        for (const char* network : {"no-such-network", "self", "any", "no-such-network"})
            callback.ExecuteEvent(Cue("/kivo/play", network), 0);
        // A cue sent after them, so they had their chance.
        callback.ExecuteEvent(Cue("/lights/after", "desk"), 50);
        QTRY_COMPARE_WITH_TIMEOUT(receiver_->texts, QStringList{"/lights/after"}, kWaitMs);
        // Runs the event loop a little longer, so that the server could read a cue that had
        // slipped through.
        QTest::qWait(100);
        QCOMPARE(calls, QStringList{});
        // The one signal belongs to "/lights/after"; a dropped cue must not be announced as sent.
        QCOMPARE(sent.load(), 1);
        const QString log = QString::fromStdString(capture.text());
        QCOMPARE(log.count(QStringLiteral("it would reach this application's own OSC server")), 1);
        QVERIFY2(log.contains(QStringLiteral("OSC cue to 127.0.0.1:%1 not sent").arg(own)), qPrintable(log));
    }

    void host_name_destination_sends_nothing()
    {
        kivo::KivoPlayerOscCallback callback(1);
        callback.SetPlayer(player_);
        // Sent from a pool thread: QSignalSpy would be written there while read here.
        std::atomic<int> sent{0};
        QObject::connect(&callback, &kivo::KivoPlayerOscCallback::OutgoingNotification, &callback,
                         [&sent] { ++sent; }, Qt::DirectConnection);
        callback.ExecuteEvent(Cue("/lights/cue 3", "named"), 0);
        // A cue sent after it arrives, so the first had its chance.
        callback.ExecuteEvent(Cue("/lights/after", "desk"), 50);
        // The whole list is compared, so "/lights/cue 3" arriving as well would fail here.
        QTRY_COMPARE_WITH_TIMEOUT(receiver_->texts, QStringList{"/lights/after"}, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(sent.load(), 1, kWaitMs);
        // Leaves time for a late second signal, which the wait above would have missed by
        // returning at the first.
        QTest::qWait(50);
        QCOMPARE(sent.load(), 1);
    }

    void not_playing_sends_nothing()
    {
        player_->playing = false;
        // With the receiver's port as the default, cue 4 would be seen whether it went to "desk"
        // or to the fallback.
        kivo::KivoPlayerOscCallback callback(receiver_->Port());
        callback.SetPlayer(player_);
        callback.ExecuteEvent(Cue("/lights/cue 4", "desk"), 0);
        // Without a player there is no playing check: the default destination.
        callback.ClearPlayer();
        callback.ExecuteEvent(Cue("/lights/unchecked", "desk"), 20);
        QTRY_COMPARE_WITH_TIMEOUT(receiver_->texts, QStringList{"/lights/unchecked"}, kWaitMs);
    }

    void nine_delayed_cues_go_as_eight_then_one()
    {
        constexpr int kDelayMs = 300;
        kivo::KivoPlayerOscCallback callback(1);
        callback.SetPlayer(player_);
        // Restarted right before the cues are queued, so the recorded times count from about the
        // moment the delays begin.
        receiver_->Restart();
        for (int i = 0; i < 9; ++i)
            callback.ExecuteEvent(Cue("/cue " + std::to_string(i), "desk"), kDelayMs);
        QTRY_COMPARE_WITH_TIMEOUT(receiver_->texts.size(), 9, kWaitMs);
        std::vector<qint64> times(receiver_->times.begin(), receiver_->times.end());
        std::sort(times.begin(), times.end());
        // Allows 20 ms for timer rounding: the first cue may come at 280 ms but not sooner.
        QVERIFY2(times.front() >= kDelayMs - 20, qPrintable(QString::number(times.front())));
        // Eight together after one delay; the ninth only after a second one.
        // The eight are measured against each other, so that a busy machine
        // that hands all of them over late does not fail the test.
        QVERIFY2(times[7] - times[0] < kDelayMs / 2, qPrintable(QString::number(times[7] - times[0])));
        // A waiting cue holds its pool thread for the whole delay. The ninth gets a thread after
        // about 300 ms and then waits its own 300 ms, so it is due near 600 and accepted from 580.
        QVERIFY2(times[8] >= 2 * kDelayMs - 20, qPrintable(QString::number(times[8])));
    }

    void deleting_drops_waiting_cues_at_once()
    {
        auto callback = std::make_unique<kivo::KivoPlayerOscCallback>(1);
        callback->SetPlayer(player_);
        // Twelve cues on eight threads leave eight in their delay and four still queued, so
        // deletion has to deal with both kinds.
        for (int i = 0; i < 12; ++i)
            callback->ExecuteEvent(Cue("/late " + std::to_string(i), "desk"), 20000);
        // Gives the pool time to start the first cues, so that deletion meets threads already
        // waiting.
        QTest::qWait(50);
        QElapsedTimer timer;
        timer.start();
        callback.reset();
        // Two seconds against a delay of twenty: the destructor must cut the waits short and not
        // sit them out.
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QTest::qWait(100);
        QCOMPARE(receiver_->texts, QStringList{});
    }

    void enqueue_from_another_thread_arrives_queued()
    {
        kivo::KivoPlayerOscCallback callback(1);
        QList<QPair<QString, uint32_t>> arrived;
        Qt::HANDLE arrivedOn = nullptr;
        // The context object lives in the test's thread and the signal is raised from another, so
        // Qt queues the call and copies its arguments; the lambda can fill plain local variables
        // without a lock.
        connect(&callback, &kivo::KivoPlayerOscCallback::enqueueOscCommand, this,
                [&](CL::Osc osc, uint32_t delay) {
                    arrived.append({QString::fromStdString(osc.osc_properties().Message()), delay});
                    arrivedOn = QThread::currentThreadId();
                });
        std::thread player([&] { callback.EnqueueEvent(Cue("/from/player 7", "desk"), 250); });
        // After the join the call is waiting in this thread's event queue, and it runs when the
        // wait below spins the loop.
        player.join();
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, kWaitMs);
        QCOMPARE(arrived.front().first, QStringLiteral("/from/player 7"));
        QCOMPARE(arrived.front().second, uint32_t(250));
        QCOMPARE(arrivedOn, QThread::currentThreadId());
    }
};

// The test functions run one after another on a single object, which is why they can share player_
// and folder_.
QTEST_MAIN(TestPlayerOscCallback)
#include "tst_player_osc_callback.moc"
