// The OSC command bridge over a player of the demo show whose transport only
// notes its calls: each command, for each show, song and player state, gives
// the player calls and the requests to the main window it should.
#include "kivo_osc_callbacks.h"
#include "support/stderr_capture.h"

#include "demo_show_writer.h"

#include "kivo_core/editor.h"
#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/midi_input.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/player_options.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Keeps the tests off MIDI hardware: it offers no sources, and an attempt to open one fails
// loudly.
class NoMidi : public kivo::player::MidiInput
{
public:
    std::vector<std::string> SourceNames() override { return {}; }
    void Open(unsigned, MessageFunction) override { throw std::runtime_error("no MIDI in tests"); }
    void Close() override {}
};

// Transport calls are noted, not made; songs, volume and the change log are
// the real player's.
class NotingPlayer : public kivo::Pellora2Interface
{
public:
    using kivo::Pellora2Interface::Pellora2Interface;

    // Adds the song that is current at this moment, so the note also shows whether a song was
    // loaded before the start: "Play@2".
    void Play() override { calls << QStringLiteral("Play@") + QString::fromStdString(GetCurrentSongNumber()); }
    void Stop() override { calls << QStringLiteral("Stop"); }
    // The bool is formatted as a number, so false reads "Pause(0)" in the expected lists.
    void Pause(bool fadeCompleted) override { calls << QStringLiteral("Pause(%1)").arg(fadeCompleted); }
    void Continue() override { calls << QStringLiteral("Continue"); }
    // The comma operator appends the note and then returns true. The song does not change, but the
    // bridge is told that it did.
    bool NextSong() override { return calls << QStringLiteral("NextSong"), true; }
    bool PrevSong() override { return calls << QStringLiteral("PrevSong"), true; }
    void Seek(std::uint32_t tick) override { calls << QStringLiteral("Seek(%1)").arg(tick); }
    void SetVolume(double linear, kivo_audio::VolumeType type) override
    {
        // Three decimals keep the expected values short: 0.501187 is noted as 0.501. The real
        // player then takes the volume as well.
        calls << QStringLiteral("SetVolume(%1)").arg(linear, 0, 'f', 3);
        kivo::Pellora2Interface::SetVolume(linear, type);
    }
    // Pause state and position come from the fields below, so a test can place the player anywhere
    // without playing.
    bool GetIsPaused() const override { return paused; }
    std::uint32_t GetTickIndex() const override { return tick; }
    std::uint32_t GetSongAudioEndTick(const std::string& song) const override
    {
        // Falls back to the real player's answer unless a test has set an end of its own.
        return audioEnd ? *audioEnd : kivo::Pellora2Interface::GetSongAudioEndTick(song);
    }

    QStringList calls;
    bool paused = false;
    std::uint32_t tick = 0;
    std::optional<std::uint32_t> audioEnd;
};

// What the player is set to before a command. The defaults mean song 1, playing, at its start and
// at full volume.
struct State
{
    QString song = QStringLiteral("1");
    bool paused = false;
    std::uint32_t tick = 0;
    double volume = 1.0;
    // The song's audio ends here instead of at its length.
    int audioEnd = -1;
};

using Command = std::function<void(kivo::KivoOscCallbacks&, const std::string& show, const std::string& song)>;

} // namespace

// QTest can hold these types in data columns and QFETCH can read them back because they are
// declared to the meta-type system.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(State)

class TestOscBridge : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder_;
    // Built once and shared by the tests, so a test has to set whatever state it relies on.
    std::shared_ptr<NotingPlayer> player_;

    // Runs one command and returns the signals the bridge sent meanwhile, as text and in order.
    // Bridge and test live in the same thread, so the slots run directly and the list is complete
    // when the command returns.
    QStringList Run(kivo::KivoOscCallbacks& bridge, const Command& command, const std::string& show,
                    const std::string& song)
    {
        QStringList requests;
        // Widened to double and printed without trailing zeros, so 2500 ms reads
        // "FadeRequested(2500)".
        connect(&bridge, &kivo::KivoOscCallbacks::FadeRequested, this,
                [&](float ms) { requests << QStringLiteral("FadeRequested(%1)").arg(double(ms)); });
        // The target has three decimals and the flag prints as 0 or 1, as in
        // "FadeToRequested(3000, 0.501, 0)".
        connect(&bridge, &kivo::KivoOscCallbacks::FadeToRequested, this, [&](float ms, float target, bool next) {
            requests << QStringLiteral("FadeToRequested(%1, %2, %3)").arg(double(ms)).arg(double(target), 0, 'f', 3)
                            .arg(next);
        });
        connect(&bridge, &kivo::KivoOscCallbacks::RequestPlayQueudOscEvents, this,
                [&] { requests << QStringLiteral("RequestPlayQueudOscEvents"); });
        connect(&bridge, &kivo::KivoOscCallbacks::Notification, this, [&] { requests << QStringLiteral("Notification"); });
        connect(&bridge, &kivo::KivoOscCallbacks::NextMarkerRequested, this,
                [&] { requests << QStringLiteral("NextMarkerRequested"); });
        connect(&bridge, &kivo::KivoOscCallbacks::PrevMarkerRequested, this,
                [&] { requests << QStringLiteral("PrevMarkerRequested"); });
        connect(&bridge, &kivo::KivoOscCallbacks::NextBarRequested, this,
                [&] { requests << QStringLiteral("NextBarRequested"); });
        connect(&bridge, &kivo::KivoOscCallbacks::PrevBarRequested, this,
                [&] { requests << QStringLiteral("PrevBarRequested"); });
        connect(&bridge, &kivo::KivoOscCallbacks::PlayheadJumpRequested, this,
                [&](int ticks) { requests << QStringLiteral("PlayheadJumpRequested(%1)").arg(ticks); });
        command(bridge, show, song);
        // The lambdas refer to the local list, so they must be cut off before it goes out of
        // scope.
        disconnect(&bridge, nullptr, this, nullptr);
        return requests;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        // The show has to be on disk before the player is constructed on the same folder.
        kivo::demo::DemoShowWriter::Write(folder_.path().toStdString());
        kivo::player::PlayerOptions options;
        // Null audio and NoMidi let the real player code run on a machine without such devices.
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<NoMidi>();
        player_ = std::make_shared<NotingPlayer>(folder_.path().toStdString(), folder_.filePath("data").toStdString(),
                                                 nullptr, std::move(options));
    }

    void cleanupTestCase()
    {
        // The pointer is still null if initTestCase stopped before it made the player.
        if (player_)
            player_->Shutdown();
        player_.reset();
    }

    void osc_show_name()
    {
        // Letters become lower case, and the space and the '#' turn into one underscore each,
        // hence the two in a row.
        const kivo::KivoOscCallbacks bridge(player_, "My Show #2");
        QCOMPARE(bridge.GetOscShowName(), std::string("my_show__2"));
    }

    // Each row gives a command, the show and song it is addressed to, the player's state, and then
    // the expected player calls and requests to the main window. Two empty lists mean that the
    // command must be ignored.
    void command_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("show");
        QTest::addColumn<QString>("song");
        QTest::addColumn<State>("state");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("requests");

        const auto stop = Command([](auto& b, auto& show, auto& song) { b.Stop(show, song); });
        const auto play = Command([](auto& b, auto& show, auto& song) { b.Play(show, song); });
        const State song1;
        State song2;
        song2.song = QStringLiteral("2");

        // An empty show or song name places no restriction on the command.
        QTest::newRow("no show or song: accepted") << stop << "" << "" << song1 << QStringList{"Stop"} << QStringList{};
        QTest::newRow("the safe show name") << stop << "demo_show" << "" << song1 << QStringList{"Stop"}
                                            << QStringList{};
        // The name as displayed does not match; a sender has to use the safe form, "demo_show".
        QTest::newRow("the displayed show name") << stop << "Demo Show" << "" << song1 << QStringList{} << QStringList{};
        QTest::newRow("another show") << stop << "other" << "" << song1 << QStringList{} << QStringList{};
        QTest::newRow("another song") << stop << "" << "3" << song1 << QStringList{} << QStringList{};
        QTest::newRow("the current song") << stop << "" << "1" << song1 << QStringList{"Stop"} << QStringList{};

        // Playing the song that is already current must stop it first, so that it starts anew.
        QTest::newRow("play the current song: restart")
            << play << "demo_show" << "1" << song1 << QStringList{"Stop", "Play@1"}
            << QStringList{"RequestPlayQueudOscEvents"};
        QTest::newRow("play another song: load it") << play << "" << "2" << song1 << QStringList{"Play@2"}
                                                    << QStringList{"RequestPlayQueudOscEvents"};
        // "03" finds song 3, and the note carries the player's own spelling of the number.
        QTest::newRow("play another spelling of a song") << play << "" << "03" << song1 << QStringList{"Play@3"}
                                                         << QStringList{"RequestPlayQueudOscEvents"};
        // No song is loaded and nothing is requested. The message this case writes is checked in
        // missing_song_is_reported.
        QTest::newRow("play a missing song") << play << "" << "14" << song1 << QStringList{} << QStringList{};
        QTest::newRow("play in another show") << play << "other" << "2" << song1 << QStringList{} << QStringList{};

        const auto fadeOut = [](float seconds) {
            return Command([seconds](auto& b, auto& show, auto& song) { b.FadeOut(show, song, seconds); });
        };
        // Seconds become milliseconds, 2.5 to 2500. The next rows pin the limits: 30 s is cut to
        // 10000 ms and -3 s is raised to 0.
        QTest::newRow("fade out 2.5 s") << fadeOut(2.5f) << "" << "" << song1 << QStringList{}
                                        << QStringList{"FadeRequested(2500)"};
        QTest::newRow("fade out 30 s: capped") << fadeOut(30.0f) << "" << "" << song1 << QStringList{}
                                               << QStringList{"FadeRequested(10000)"};
        QTest::newRow("fade out -3 s: no negative time") << fadeOut(-3.0f) << "" << "" << song1 << QStringList{}
                                                         << QStringList{"FadeRequested(0)"};
        QTest::newRow("fade out in another song") << fadeOut(2.5f) << "" << "2" << song1 << QStringList{}
                                                  << QStringList{};
        QTest::newRow("fade to half over 3 s")
            << Command([](auto& b, auto& show, auto& song) { b.FadeTo(show, song, 3.0f, 0.501f, false); }) << ""
            << "" << song1 << QStringList{} << QStringList{"FadeToRequested(3000, 0.501, 0)"};
        // The cap applies to the time alone; the target and the flag pass through unchanged.
        QTest::newRow("fade to over 30 s: capped")
            << Command([](auto& b, auto& show, auto& song) { b.FadeTo(show, song, 30.0f, 0.25f, true); }) << ""
            << "" << song1 << QStringList{} << QStringList{"FadeToRequested(10000, 0.250, 1)"};

        // A step multiplies the volume by 10^(dB/20). From 1.0, -6 dB gives 0.501; from 0.5, +6 dB
        // gives 0.5 * 1.995 = 0.998.
        const auto step = [](float db) {
            return Command([db](auto& b, auto& show, auto& song) { b.StepVolume(show, song, db); });
        };
        State half = song1;
        half.volume = 0.5;
        // Zero times a factor stays zero, so no step can bring the sound back from silence.
        State silent = song1;
        silent.volume = 0.0;
        QTest::newRow("step -6 dB from 1.0") << step(-6.0f) << "" << "" << song1 << QStringList{"SetVolume(0.501)"}
                                             << QStringList{};
        QTest::newRow("step +6 dB from 0.5") << step(6.0f) << "" << "" << half << QStringList{"SetVolume(0.998)"}
                                             << QStringList{};
        QTest::newRow("step from silence stays silent") << step(6.0f) << "" << "" << silent
                                                        << QStringList{"SetVolume(0.000)"} << QStringList{};
        // SetVolume takes no show or song, so the name "other" in this row cannot hold it back.
        QTest::newRow("set volume in another show")
            << Command([](auto& b, auto&, auto&) { b.SetVolume(0.25f); }) << "other" << "" << song1
            << QStringList{"SetVolume(0.250)"} << QStringList{};

        QTest::newRow("playhead forward")
            << Command([](auto& b, auto& show, auto& song) { b.PlayheadForward(show, song, 480); }) << "" << ""
            << song1 << QStringList{} << QStringList{"PlayheadJumpRequested(480)"};
        // Both directions share one signal; going back sends the ticks negated.
        QTest::newRow("playhead back")
            << Command([](auto& b, auto& show, auto& song) { b.PlayheadBack(show, song, 480); }) << "" << ""
            << song1 << QStringList{} << QStringList{"PlayheadJumpRequested(-480)"};
        // INT_MIN has no positive counterpart in an int, so a plain negation would overflow. The
        // expected jump is the largest int.
        QTest::newRow("playhead back by the minimum int")
            << Command([](auto& b, auto& show, auto& song) { b.PlayheadBack(show, song, INT_MIN); }) << "" << ""
            << song1 << QStringList{} << QStringList{"PlayheadJumpRequested(2147483647)"};

        QTest::newRow("next song") << Command([](auto& b, auto& show, auto& song) { b.NextSong(show, song); }) << ""
                                   << "" << song1 << QStringList{"NextSong"} << QStringList{};
        QTest::newRow("next bar") << Command([](auto& b, auto& show, auto& song) { b.NextBar(show, song); }) << ""
                                  << "" << song1 << QStringList{} << QStringList{"NextBarRequested"};
        QTest::newRow("previous marker")
            << Command([](auto& b, auto& show, auto& song) { b.PrevMarker(show, song); }) << "" << "" << song1
            << QStringList{} << QStringList{"PrevMarkerRequested"};
        // Advance goes on with the playback and also asks for the queued OSC events.
        QTest::newRow("advance") << Command([](auto& b, auto& show, auto& song) { b.Advance(show, song); }) << ""
                                 << "" << song1 << QStringList{"Continue"}
                                 << QStringList{"RequestPlayQueudOscEvents"};
        State paused = song1;
        paused.paused = true;
        const auto toggle = Command([](auto& b, auto& show, auto& song) { b.PauseToggle(show, song); });
        // Toggling asks for the queued events when it resumes, not when it pauses.
        QTest::newRow("pause toggle while paused") << toggle << "" << "" << paused << QStringList{"Continue"}
                                                   << QStringList{"RequestPlayQueudOscEvents"};
        QTest::newRow("pause toggle while playing") << toggle << "" << "" << song1 << QStringList{"Pause(0)"}
                                                    << QStringList{};

        // Song 1: a vamp (id 2) from 7680 to 9600, a marker (id 4) at 15360,
        // a transposition (id 5) from 15360 to 19200. Song 2, attacca: an OSC
        // cue (id 2) at 480.
        const auto advance = [](const char* id) {
            // The command runs later, in command(), so it carries its own copy of the id.
            const std::string text = id;
            return Command([text](auto& b, auto& show, auto& song) { b.AdvanceEvent(show, song, text); });
        };
        // Takes the state by value, so song1 and song2 stay unchanged for other rows.
        const auto at = [](State state, std::uint32_t tick, int audioEnd = -1) {
            state.tick = tick;
            state.audioEnd = audioEnd;
            return state;
        };
        // A jump is expected as three calls in this order: pause, seek to the target, continue.
        const QStringList seekTo9600{"Pause(0)", "Seek(9600)", "Continue"};
        // Tick 8000 lies between 7680 and 9600, so playback just continues: no seek and no request
        // for queued events.
        QTest::newRow("advance inside a range") << advance("2") << "" << "" << at(song1, 8000) << QStringList{"Continue"}
                                                << QStringList{};
        // From tick 100 the target is the range's end, 9600, and not its start at 7680.
        QTest::newRow("advance before a range: to its end") << advance("2") << "" << "" << at(song1, 100)
                                                            << seekTo9600 << QStringList{"RequestPlayQueudOscEvents"};
        // Already at the marker, so no seek is needed. Unlike inside a range, the queued events
        // are requested.
        QTest::newRow("advance at a point's start") << advance("4") << "" << "" << at(song1, 15360)
                                                    << QStringList{"Continue"}
                                                    << QStringList{"RequestPlayQueudOscEvents"};
        QTest::newRow("advance elsewhere: to a point's start")
            << advance("4") << "" << "" << at(song1, 0) << QStringList{"Pause(0)", "Seek(15360)", "Continue"}
            << QStringList{"RequestPlayQueudOscEvents"};
        // The marker's tick, 15360, equals the audio end set here, so reaching the end counts as
        // past it. The player moves to the next song and does not start it.
        QTest::newRow("advance past the audio end, no attacca") << advance("4") << "" << "" << at(song1, 0, 15360)
                                                                << QStringList{"NextSong"} << QStringList{};
        // Cue and audio end are both at 480. As song 2 is attacca, the next song is started right
        // away and the queued events are requested.
        QTest::newRow("advance past the audio end, attacca") << advance("2") << "" << "" << at(song2, 0, 480)
                                                             << QStringList{"NextSong", "Continue"}
                                                             << QStringList{"RequestPlayQueudOscEvents"};
        // Tick 16000 is inside the transposition, which runs from 15360 to 19200, so Continue
        // alone is expected.
        QTest::newRow("advance to an exact decimal id") << advance("5") << "" << "" << at(song1, 16000)
                                                        << QStringList{"Continue"} << QStringList{};
        // A lenient parser would read "5x", " 5" and "+5" as 5, and 4294967301 is 2^32 + 5, which
        // wraps to 5 in 32 bits. At tick 16000 event 5 would give a Continue, so a wrongly
        // accepted id shows up in the calls.
        for (const char* id : {"99", "5x", " 5", "-1", "", "+5", "4294967301"})
            QTest::newRow(qPrintable(QStringLiteral("advance to id \"%1\": nothing").arg(id)))
                << advance(id) << "" << "" << at(song1, 16000) << QStringList{} << QStringList{};
        QTest::newRow("advance in another song") << advance("5") << "" << "2" << at(song1, 16000) << QStringList{}
                                                 << QStringList{};

        // A received message is announced even though the row names another show and song, since
        // MessageReceived takes neither.
        QTest::newRow("message received") << Command([](auto& b, auto&, auto&) {
            b.MessageReceived(kivo::osc::OscMessage{});
        }) << "other" << "9" << song1 << QStringList{} << QStringList{"Notification"};
    }

    void command()
    {
        QFETCH(Command, command);
        QFETCH(QString, show);
        QFETCH(QString, song);
        QFETCH(State, state);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, requests);

        // The player is shared between rows, so song, volume, pause state, position and audio end
        // are all set again here.
        player_->LoadSong(state.song.toStdString());
        // Stops the row if the song did not load, as the later comparisons would then say nothing
        // about the command.
        QCOMPARE(QString::fromStdString(player_->GetCurrentSongNumber()), state.song);
        player_->GetChangeLogEditor()->SelectSongLogForEditing(state.song.toStdString());
        // The qualified name skips NotingPlayer's override, so this preparation is not noted as a
        // call.
        player_->kivo::Pellora2Interface::SetVolume(state.volume, kivo_audio::Linear);
        player_->paused = state.paused;
        player_->tick = state.tick;
        // A negative value means no override. The cast to unsigned is made just for values of zero
        // or more.
        player_->audioEnd = state.audioEnd < 0 ? std::nullopt : std::optional<std::uint32_t>(state.audioEnd);
        // Cleared last, so that the list starts empty for the command under test.
        player_->calls.clear();

        // A new bridge for each row, so nothing kept in one can reach the next.
        kivo::KivoOscCallbacks bridge(player_, kivo::demo::DemoShowWriter::showName);
        const QStringList made = Run(bridge, command, show.toStdString(), song.toStdString());
        QCOMPARE(player_->calls, calls);
        QCOMPARE(made, requests);
    }

    void missing_song_is_reported()
    {
        player_->LoadSong("1");
        kivo::KivoOscCallbacks bridge(player_, kivo::demo::DemoShowWriter::showName);
        // Starts after the song and the bridge are set up, so their output cannot get into the
        // compared text.
        StderrCapture capture;
        bridge.Play("", "14");
        QCOMPARE(QString::fromStdString(capture.text()),
                 QStringLiteral("OSC was unable to load and play the specified song number: Song 14 does not "
                                "exist.\n\n"));
        // The failed command must leave the loaded song as it was.
        QCOMPARE(QString::fromStdString(player_->GetCurrentSongNumber()), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestOscBridge)
#include "tst_osc_bridge.moc"
