// The main window's OSC on the demo show: commands sent over UDP on
// 127.0.0.1 drive the real player, the show's cues reach a receiver, and the
// settings open and close the port. What concerns the wiring alone runs on
// its own inputs, without the window.
#include "osc_window_fixture.h"

#include "edit_tool_dispatch.h"
#include "kivo_osc_callbacks.h"
#include "kivo_player_osc_callback.h"
#include "osc_server.h"
#include "osc_udp_client.h"

#include "kivo_core/editor.h"
#include "kivo_core/event_codes.h"
#include "kivo_player_core/interface.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <thread>

// Static QML plugins need a reference from the executable, or the linker drops them and the QML
// imports fail at run time.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using fixture::OscWindow;
using fixture::PortTaken;
using kivo::osc::OscSettings;

namespace {

// An upper bound, not a delay: the QTRY macros poll and go on as soon as their condition holds, so
// the full time is spent only on a failure.
constexpr int kWaitMs = 5000;
const QHostAddress kLoopback(QHostAddress::LocalHost);

// Gives the colour as "#rrggbb", without alpha, so two colours differing only in opacity compare
// equal. A null lamp gives an empty string.
QString LampColour(QObject* lamp)
{
    return lamp ? lamp->property("color").value<QColor>().name() : QString();
}

// A UDP listener that keeps the raw bytes of what arrives. It reads from readyRead, so datagrams
// fill only while the test thread's event loop runs, as it does inside the QTRY macros and qWait.
class Receiver
{
public:
    Receiver()
    {
        // Port 0 lets the system pick a free port, which Port() then reports.
        socket_.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
            // One readyRead can stand for several datagrams, and it is not emitted again while
            // some are left unread, so the socket is drained each time.
            while (socket_.hasPendingDatagrams())
                datagrams << socket_.receiveDatagram().data();
        });
    }
    quint16 Port() const { return socket_.localPort(); }
    QList<QByteArray> datagrams;

private:
    // Declared after datagrams and so destroyed before it: the lambda never runs on a list already
    // gone.
    QUdpSocket socket_;
};

// "/lights/cue" with the int 1, as the OSC 1.0 wire has it.
QByteArray LightsCueOne()
{
    // The lengths are given because the text holds NULs. OSC pads strings to a multiple of four:
    // 11 characters and one NUL make 12 bytes, ",i" and two NULs make 4, and the big-endian int
    // takes 4, 20 bytes in all.
    QByteArray bytes("/lights/cue\0", 12);
    bytes.append(",i\0\0", 4);
    bytes.append("\0\0\0\1", 4);
    return bytes;
}

// The result speaks for the sending side only. UDP confirms no delivery, so callers also wait for
// the effect of the command.
bool Send(const char* message, quint16 port)
{
    kivo::osc::OscUdpClient client;
    return client.Send(QString::fromLatin1(message), kLoopback, port);
}

// The cue names its destination by the id "net-1", the same id PointDemoDestination gives to the
// receiver's network.
CL::Osc DemoCue()
{
    return CL::Osc(480, 2, CL::OscProperties("/lights/cue 1", "net-1"));
}

// The wiring on its own inputs: a user folder holding its settings and, once
// loaded, the demo show's player made with the wiring's callback as a show
// load makes it.
class LoneWiring
{
public:
    // The settings pass through the file, not straight into the wiring, so each test also covers
    // reading them back. They must be written before ReadSettings.
    explicit LoneWiring(const OscSettings& settings)
    {
        settings.Write(SettingsPath().toStdString());
        wiring.ReadSettings(folder_.UserDataFolder());
    }

    void LoadDemoPlayer(kivo::PlayerFactory& factory)
    {
        // The folder outlives a reload, so the show is installed on the first load only.
        if (!installed_)
            folder_.InstallDemoShow();
        installed_ = true;
        // The callback comes first because the factory needs it to make the player. It can learn
        // of that player only afterwards, hence the separate hand-over.
        player_ = factory.CreatePlayer(folder_.ShowFolder(), wiring.CreatePlayerCallback());
        wiring.HandPlayerToCallback(player_);
    }

    // A show load as the window makes it: the server, the callback and the
    // player let go, a new player with its callback, then the server again.
    void LoadShow(kivo::PlayerFactory& factory)
    {
        wiring.ReleaseServer();
        wiring.ReleaseCallbackPlayer();
        wiring.ReleaseCallback();
        // Null on the first load, when there is nothing to shut down yet.
        if (player_)
            player_->Shutdown();
        player_.reset();
        LoadDemoPlayer(factory);
        wiring.StartOscServer();
    }
    Interface* Player() const { return player_.get(); }

    QString SettingsPath() const { return kivo::qt::OscWiring::SettingsPath(folder_.UserDataFolder()); }
    // The error signal carries its title as the second argument. An empty string means no error
    // has been emitted.
    QString LastErrorTitle() const
    {
        return errors.isEmpty() ? QString() : QString::fromStdString(errors.last().at(1).value<std::string>());
    }

private:
    fixture::UserFolder folder_;
    bool installed_ = false;
    std::shared_ptr<Interface> player_;

public:
    // The parts are built at each call, so the wiring finds the current player after a reload and
    // null before the first. Being declared after folder_ and player_, which the lambda reads, the
    // wiring is destroyed before them.
    kivo::qt::OscWiring wiring{[this] {
                                   kivo::qt::OscWiring::Parts parts;
                                   parts.player = player_;
                                   parts.userFolder = folder_.UserDataFolder().toStdString();
                                   return parts;
                               },
                               true};
    // Attached before the constructor body runs, so errors emitted while the settings are first
    // read are counted too.
    QSignalSpy errors{&wiring, &kivo::qt::OscWiring::error};
};

} // namespace

// Each private slot is a test, and one ending in _data supplies the rows for its namesake. Tests
// of what the user sees open a whole OscWindow; those of the wiring alone use LoneWiring.
class TestOscWiring : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests. Its last and lastCallback follow the latest player made, so read them
    // only after the window or show in question has loaded.
    fixture::OscPlayerFactory factory_;

    std::unique_ptr<OscWindow> Open(quint16 port, bool enabled = true)
    {
        return std::make_unique<OscWindow>(&factory_, OscSettings(enabled, port));
    }

    // The demo's destination pointed at the receiver.
    static void PointDemoDestination(OscWindow& window, quint16 port)
    {
        // The id stays "net-1", since cues find their network by it; only the port changes from
        // test to test.
        window.Main()->GetPlayer()->GetChangeLogEditor()->UpdateNetworks(
            {CL::NetworkPath("Lighting desk", "net-1", "127.0.0.1", port)});
    }

private slots:
    // The settings ask for OSC while the factory has it off: the factory's switch must win, on the
    // first load and on a reload.
    void product_configuration_binds_nothing()
    {
        const quint16 port = fixture::FreeUdpPort();
        // Port 0 names no particular port, and the PortTaken checks below would then prove
        // nothing.
        QVERIFY(port != 0);
        fixture::QuietPlayerFactory product;
        QVERIFY(!product.oscEnable);
        OscWindow window(&product, OscSettings(true, port));
        QVERIFY(window.Main()->GetPlayer());
        QVERIFY(!window.Osc()->GetServer());
        QVERIFY(!window.Osc()->GetCallback());
        QVERIFY(!PortTaken(port));
        window.Main()->LoadCurrentShow_();
        QVERIFY(!window.Osc()->GetServer());
        QVERIFY(!PortTaken(port));
    }

    void server_on_the_users_port_from_the_start()
    {
        const quint16 port = fixture::FreeUdpPort();
        auto window = Open(port);
        QVERIFY(window->Osc()->GetServer());
        QCOMPARE(window->Osc()->GetServer()->port(), port);
        QVERIFY(PortTaken(port));
        // The first load's callback took the user's port too.
        QVERIFY(window->Osc()->GetCallback());
        QCOMPARE(window->Osc()->GetCallback()->GetDefaultPort(), port);
        QVERIFY(window->DialogTitle() != QStringLiteral("OSC Server Error"));
    }

    void commands_drive_the_player()
    {
        const quint16 port = fixture::FreeUdpPort();
        auto window = Open(port);
        Interface* player = window->Main()->GetPlayer().get();
        QObject* lamp = window->Lamp();
        QVERIFY(lamp);
        // Read before the first message, since the lamp lights on incoming traffic.
        const QString unlit = LampColour(lamp);

        QVERIFY(Send("/kivo/play", port));
        QTRY_VERIFY_WITH_TIMEOUT(player->GetIsPlaying(), kWaitMs);
        QCOMPARE(QString::fromStdString(player->GetCurrentSongNumber()), QStringLiteral("1"));
        // Lit for a moment by the message that came in.
        QTRY_VERIFY_WITH_TIMEOUT(LampColour(lamp) != unlit, kWaitMs);

        QVERIFY(Send("/kivo/song/2/play", port));
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(player->GetCurrentSongNumber()), QStringLiteral("2"),
                                  kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player->GetIsPlaying(), kWaitMs);

        // A seek by OSC empties the queue of held-back cues.
        player->Pause(false);
        // With the player paused the cue is held in the queue instead of going out, which gives
        // the seek something to empty.
        window->Main()->onEnqueueOscCommand(DemoCue(), 0);
        QCOMPARE(window->Osc()->GetQueue().size(), std::size_t(1));
        // Taken before the command is sent, or the seek could already be included in it.
        const std::uint32_t before = player->GetTickIndex();
        QVERIFY(Send("/kivo/nextbar", port));
        QTRY_VERIFY_WITH_TIMEOUT(window->Osc()->GetQueue().empty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player->GetTickIndex() > before, kWaitMs);
        player->Stop();
    }

    // The command gives decibels and the player gets a linear gain: 10^(-6/20) is about 0.501.
    void fade_to_ends_near_half_volume()
    {
        const quint16 port = fixture::FreeUdpPort();
        auto window = Open(port);
        Interface* player = window->Main()->GetPlayer().get();
        player->Play();
        // The spy is in place before the command, so a quick fade cannot finish unseen.
        QSignalSpy completed(window->Main(), &kivo::qt::MusicalMainController::FadeComplete);
        QVERIFY(Send("/kivo/fadeto -6 1", port));
        // A target of zero or more marks that a fade has been asked for. A raw -6 passed on
        // unconverted would never satisfy this.
        QTRY_VERIFY_WITH_TIMEOUT(factory_.last->lastFadeTarget.load() >= 0.0f, kWaitMs);
        QVERIFY2(qAbs(factory_.last->lastFadeTarget.load() - 0.501f) < 0.01f,
                 qPrintable(QString::number(double(factory_.last->lastFadeTarget.load()))));
        QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, kWaitMs);
        player->Stop();
    }

    // The holder keeps its port for the whole test. The window must still open, without a server
    // and with the error on show.
    void port_in_use_shows_the_error()
    {
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::Any, 0));
        auto window = Open(holder.localPort());
        QVERIFY(!window->Osc()->GetServer());
        QCOMPARE(window->DialogTitle(), QStringLiteral("OSC Server Error"));
    }

    void settings_close_and_open_the_port()
    {
        const quint16 port = fixture::FreeUdpPort();
        LoneWiring lone(OscSettings(true, port));
        // A player has to be loaded first, because the settings update also hands the networks to
        // it.
        lone.LoadShow(factory_);
        QVERIFY(lone.wiring.GetServer());
        QVERIFY(PortTaken(port));
        CL::NetworkPathVectorT networks{CL::NetworkPath("Desk", "desk", "10.0.0.9", 7000)};

        lone.wiring.onOscSettingsUpdated_(OscSettings(false, port), networks);
        QVERIFY(!lone.wiring.GetServer());
        QVERIFY(!PortTaken(port));
        QCOMPARE(lone.Player()->GetNetworks(), networks);
        // Starts with both values unlike the expected ones, so the comparison holds only if the
        // file was really read.
        OscSettings written(true, 1);
        written.Read(lone.SettingsPath().toStdString());
        QCOMPARE(written, OscSettings(false, port));

        // The user's refusal stands across a show load.
        lone.LoadShow(factory_);
        QVERIFY(!lone.wiring.GetServer());
        QVERIFY(!PortTaken(port));

        lone.wiring.onOscSettingsUpdated_(OscSettings(true, port), networks);
        QVERIFY(lone.wiring.GetServer());
        QVERIFY(PortTaken(port));
        QVERIFY(lone.errors.isEmpty());
    }

    // The window shows no address: its OK keeps the one set by hand.
    void listening_address_set_by_hand_binds_the_server_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QHostAddress>("bound");
        QTest::newRow("none") << QString() << QHostAddress(QHostAddress::Any);
        QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << QHostAddress(QHostAddress::LocalHost);
    }

    void listening_address_set_by_hand_binds_the_server()
    {
        QFETCH(QString, address);
        QFETCH(QHostAddress, bound);
        OscSettings settings(true, fixture::FreeUdpPort());
        // The constructor takes only the switch and the port; the address is set apart, as an edit
        // of the file would do.
        settings.oscListenAddress = address.toStdString();
        LoneWiring lone(settings);
        lone.wiring.StartOscServer();
        QVERIFY(lone.wiring.GetServer());
        QCOMPARE(lone.wiring.GetServer()->address(), bound);

        const quint16 second = fixture::FreeUdpPort();
        CL::NetworkPathVectorT networks;
        // These new settings carry no address, as when the window's OK is pressed. The wiring has
        // to carry the old one over, both to the new server and to the file.
        lone.wiring.onOscSettingsUpdated_(OscSettings(true, second), networks);
        QVERIFY(lone.wiring.GetServer());
        QCOMPARE(lone.wiring.GetServer()->port(), second);
        QCOMPARE(lone.wiring.GetServer()->address(), bound);
        OscSettings written;
        written.Read(lone.SettingsPath().toStdString());
        QCOMPARE(QString::fromStdString(written.oscListenAddress), address);
        QVERIFY(lone.errors.isEmpty());
    }

    // Port 0 at the start raises no error, so the single error counted below comes from the
    // update.
    void port_outside_sixteen_bits_is_a_failure()
    {
        LoneWiring lone(OscSettings(true, 0));
        lone.wiring.StartOscServer();
        QVERIFY(lone.errors.isEmpty());
        const quint16 wrapped = fixture::FreeUdpPort();
        CL::NetworkPathVectorT networks;
        // Cut to sixteen bits, this number would become a valid port: 65536 + 9000 is 74536, which
        // wraps to 9000. The port is checked as still free to show that no such wrap took place.
        lone.wiring.onOscSettingsUpdated_(OscSettings(true, 65536 + wrapped), networks);
        QVERIFY(!lone.wiring.GetServer());
        QVERIFY(!PortTaken(wrapped));
        QCOMPARE(lone.errors.count(), 1);
        QCOMPARE(lone.LastErrorTitle(), QStringLiteral("OSC Server Error"));
    }

    // A failed save must not block the change: one error is reported, and the server still moves
    // to the new port.
    void unwritten_settings_are_reported_and_apply()
    {
        LoneWiring lone(OscSettings(true, fixture::FreeUdpPort()));
        lone.wiring.StartOscServer();
        QVERIFY(lone.wiring.GetServer());
        // A folder where the file should be: it cannot be replaced.
        QVERIFY(QFile::remove(lone.SettingsPath()));
        QVERIFY(QDir().mkpath(lone.SettingsPath()));
        const quint16 second = fixture::FreeUdpPort();
        CL::NetworkPathVectorT networks;
        lone.wiring.onOscSettingsUpdated_(OscSettings(true, second), networks);
        QCOMPARE(lone.errors.count(), 1);
        QCOMPARE(lone.LastErrorTitle(), QStringLiteral("OSC Settings Failed to Save"));
        QVERIFY(lone.wiring.GetServer());
        QCOMPARE(lone.wiring.GetServer()->port(), second);
        QCOMPARE(lone.wiring.GetSettings(), OscSettings(true, second));
    }

    void commands_come_out_as_its_signals()
    {
        const quint16 port = fixture::FreeUdpPort();
        LoneWiring lone(OscSettings(true, port));
        lone.LoadDemoPlayer(factory_);
        lone.wiring.StartOscServer();
        QVERIFY(lone.wiring.GetServer());
        QSignalSpy incoming(&lone.wiring, &kivo::qt::OscWiring::IncomingNotice);
        QSignalSpy nextBar(&lone.wiring, &kivo::qt::OscWiring::NextBarRequested);
        // The demo player is loaded but not playing, so the cue stays in the queue.
        lone.wiring.onEnqueueOscCommand(DemoCue(), 0);
        QCOMPARE(lone.wiring.GetQueue().size(), std::size_t(1));
        QVERIFY(Send("/kivo/nextbar", port));
        QTRY_COMPARE_WITH_TIMEOUT(nextBar.count(), 1, kWaitMs);
        // Checked without waiting: the notice must have gone out by the time the request for the
        // next bar is seen.
        QVERIFY(incoming.count() >= 1);
        // The seek goes out first, then the held-back cues go.
        QVERIFY(lone.wiring.GetQueue().empty());
        QVERIFY(lone.errors.isEmpty());
    }

    void second_show_load_leaves_one_server()
    {
        const quint16 port = fixture::FreeUdpPort();
        auto window = Open(port);
        const auto* firstCallback = window->Osc()->GetCallback();
        QVERIFY(firstCallback);
        window->Main()->LoadCurrentShow_();
        QVERIFY(window->DialogTitle() != QStringLiteral("OSC Server Error"));
        QVERIFY(window->Osc()->GetServer());
        QVERIFY(PortTaken(port));
        // A new callback for the new player, and the old one let go of its.
        QVERIFY(window->Osc()->GetCallback());
        // The wiring's callback must be the very one the latest player was made with, not a
        // leftover of the first load.
        QVERIFY(factory_.lastCallback.lock().get() == window->Osc()->GetCallback());
        // Fetched after the reload, which replaces the player.
        Interface* player = window->Main()->GetPlayer().get();
        QVERIFY(Send("/kivo/play", port));
        QTRY_VERIFY_WITH_TIMEOUT(player->GetIsPlaying(), kWaitMs);
        player->Stop();
    }

    void demo_cue_reaches_its_destination()
    {
        Receiver receiver;
        auto window = Open(fixture::FreeUdpPort());
        PointDemoDestination(*window, receiver.Port());
        QObject* lamp = window->Lamp();
        QVERIFY(lamp);
        Interface* player = window->Main()->GetPlayer().get();
        // Here the cue comes from song 2 of the show itself, met during playback, and not from
        // DemoCue().
        player->LoadSongAtTime("2", 0);
        window->Main()->Play_();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.datagrams.size(), 1, kWaitMs);
        QCOMPARE(receiver.datagrams.front(), LightsCueOne());
        QTRY_COMPARE_WITH_TIMEOUT(LampColour(lamp), QStringLiteral("#ffd700"), kWaitMs);
        QVERIFY(window->Osc()->GetQueue().empty());
        player->Stop();
    }

    void cue_met_while_paused_goes_on_resume()
    {
        Receiver receiver;
        auto window = Open(fixture::FreeUdpPort());
        PointDemoDestination(*window, receiver.Port());
        Interface* player = window->Main()->GetPlayer().get();
        window->Main()->onEnqueueOscCommand(DemoCue(), 1500);
        QCOMPARE(window->Osc()->GetQueue().size(), std::size_t(1));
        // The delay of 1500 is dropped: a cue met while playback is halted is due at once on
        // resume. It is also marked with the song the player stands on, here "1".
        QCOMPARE(window->Osc()->GetQueue().front().delay, 0u);
        QCOMPARE(window->Osc()->GetQueue().front().songNumber, std::string("1"));

        // A flush while stopped keeps them: they wait for playback.
        window->Main()->ContinueFlow_();
        QVERIFY(!player->GetIsPlaying());
        QCOMPARE(window->Osc()->GetQueue().size(), std::size_t(1));

        window->Main()->PauseToggle_();
        QVERIFY(player->GetIsPlaying());
        // No waiting here: resuming empties the queue within the call. Only the datagram's arrival
        // has to be polled for.
        QVERIFY(window->Osc()->GetQueue().empty());
        QTRY_COMPARE_WITH_TIMEOUT(receiver.datagrams.size(), 1, kWaitMs);
        player->Stop();
    }

    void moves_empty_the_queue_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("next song") << "next song";
        QTest::newRow("previous song") << "previous song";
        QTest::newRow("jump to a bar") << "jump";
        QTest::newRow("a cue of another song") << "other song";
    }

    // Each row holds back a cue in song 1, moves away and plays. The cue must be discarded, not
    // sent late.
    void moves_empty_the_queue()
    {
        QFETCH(QString, move);
        Receiver receiver;
        auto window = Open(fixture::FreeUdpPort());
        PointDemoDestination(*window, receiver.Port());
        window->Main()->onEnqueueOscCommand(DemoCue(), 0);
        QCOMPARE(window->Osc()->GetQueue().size(), std::size_t(1));
        if (move == QLatin1String("next song"))
            window->Main()->NextSong_();
        else if (move == QLatin1String("previous song"))
            window->Main()->PrevSong_();
        else if (move == QLatin1String("jump"))
            window->Main()->JumpToBar_(QStringLiteral("3"));
        else
            window->Main()->GetPlayer()->LoadSong("3");
        window->Main()->Play_();
        QVERIFY(window->Osc()->GetQueue().empty());
        // An absence cannot be polled for, so a fixed wait runs the event loop long enough for a
        // wrongly sent datagram to show up.
        QTest::qWait(200);
        QCOMPARE(receiver.datagrams.size(), 0);
        window->Main()->Stop_();
    }

    void osc_button_opens_the_tool()
    {
        auto window = Open(fixture::FreeUdpPort());
        // Raises the QML signal as a press of the button would; the call returns false if no such
        // signal takes an int.
        QVERIFY(QMetaObject::invokeMethod(window->Main()->GetQmlObject(), "oscButtonPressed", Q_ARG(int, 480)));
        QVERIFY(window->Main()->GetEditTools()->HeldTool(codes::kOsc));
        // Closed here so that the tool found below can only come from onEditButton.
        window->Main()->GetEditTools()->CloseAll();

        // A cue of the edit page opens the tool on itself.
        kivo::qt::EditToolDispatch* tools = window->Main()->GetEditTools();
        window->Main()->GetPlayer()->LoadSong("2");
        CL::Osc cue = DemoCue();
        tools->onEditButton(&cue);
        kivo::qt::QmlController* tool = tools->HeldTool(codes::kOsc);
        QVERIFY(tool);
        QObject* view = tool->GetQmlObject();
        QCOMPARE(view->property("strValue").toString(), QStringLiteral("/lights/cue 1"));
        // The view shows the network as a position in the show's list; "net-1" stands first.
        QCOMPARE(view->property("networkCurrentIndex").toInt(), 0);
        tools->onOscToolClosing();
        QVERIFY(!tools->HeldTool(codes::kOsc));
    }

    void callback_enqueues_from_the_players_thread()
    {
        LoneWiring lone(OscSettings(true, fixture::FreeUdpPort()));
        // The returned pointer is not kept: the wiring holds the callback itself, which is why
        // GetCallback still finds it.
        QVERIFY(lone.wiring.CreatePlayerCallback());
        kivo::KivoPlayerOscCallback* callback = lone.wiring.GetCallback();
        QVERIFY(callback);
        std::thread playerThread([callback] { callback->EnqueueEvent(DemoCue(), 0); });
        playerThread.join();
        // Polled even after the join, because the cue may reach the queue only once this thread's
        // event loop has run.
        QTRY_COMPARE_WITH_TIMEOUT(lone.wiring.GetQueue().size(), std::size_t(1), kWaitMs);
        QCOMPARE(lone.wiring.GetQueue().front().osc.osc_properties().Message(), std::string("/lights/cue 1"));
        lone.wiring.ReleaseCallback();
    }
};

// Supplies main() with the application object and event loop the sockets and QML need. The moc
// include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestOscWiring)
#include "tst_osc_wiring.moc"
