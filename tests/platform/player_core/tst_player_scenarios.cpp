// Playback scenarios on a virtual clock: change log and actions in, ordered
// events and state out.
#include "player_fixture.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/player_osc_callback.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/event_kinds.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <sstream>

using EventPtr = std::shared_ptr<cmn::KivoEvent>;
using Events = std::vector<EventPtr>;
// Plays a small fixture show under a PlayerRig, which holds the player, its clock, its fake MIDI
// and a log of the events it sends. Time stands still until a test calls AdvanceMs, so positions
// can be compared to the exact tick: the unedited songs run at 960 ticks a second, a 4/4 bar of
// 1920 ticks in 2 s. Events are delivered on another thread, and a test settles or advances the
// clock before it reads the log. Tests that need their own stems, OSC sink or output build a
// player by hand; the one with broken stems runs in real time.
Q_DECLARE_METATYPE(Events)

namespace {

// Returns the base pointer, so that one Events list can mix vamps, cuts and markers.
template <class T, class... A>
EventPtr Make(A... a)
{
    return std::make_shared<T>(a...);
}

// Changes the event it is given and returns the same pointer, so it can wrap Make inside a table
// row.
EventPtr SisterOnly(EventPtr e)
{
    e->SetVersionTarget(2);
    return e;
}

// The ids compared by the scenarios. Ids such as 13 and 21, which playback sends some thirty times
// a second, are left out, or they would drown the expected strings.
const std::vector<int> flowIds{0, 1, 2, 3, 4, 11, 14, 15, 19, 20};


// Runs steps such as "play; adv 7000; exit". A step is a word with an optional number. A failed
// check or an unknown step ends this function but not the test that called it, which goes on to
// its own comparisons.
void RunActions(PlayerRig& rig, const QString& actions)
{
    for (const QString& step : actions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Splitting at ";" leaves a space in front of the later steps. Untrimmed, " adv 7000"
        // would give an empty first word.
        const QStringList w = step.trimmed().split(QLatin1Char(' '));
        const QString op = w[0];
        // For a step without a number, value(1) is an empty string, which converts to 0.
        const double arg = w.value(1).toDouble();
        Interface& p = *rig.player;
        if (op == "play")
            p.Play();
        else if (op == "adv")
            QVERIFY(rig.clock->AdvanceMs(arg));
        else if (op == "exit")
            p.FlowControlExit();
        else if (op == "stop")
            p.Stop();
        else if (op == "pause")
            p.Pause(false);
        else if (op == "continue")
            p.Continue();
        else if (op == "seek")
            p.Seek(static_cast<uint32_t>(arg));
        else if (op == "next")
            p.NextSong();
        else if (op == "prev")
            p.PrevSong();
        else
            QFAIL(qPrintable("unknown step " + step));
        // Lets the events of this step arrive before the next step runs, which keeps the order in
        // the log fixed.
        QVERIFY(rig.clock->Settle());
    }
}

} // namespace

class PlayerScenarios : public QObject
{
    Q_OBJECT

private slots:
    void scenario_data();
    void scenario();
    void attaccaSkipsOnNextAndPrevious();
    void playIsTrueOnReturnAndEventsComeLater();
    void fadeThenCancel();
    void stopInsideFadeDone();
    void fadeToKeepsPlayingAtLevel();
    void cancelledFadeLeavesTheRightLevel();
    void seekToBar_data();
    void seekToBar();
    void startsWithSongLoadedAndTitle();
    void barsBeatsAndClickResolution();
    void songEndReadsAsTheNextBar_data();
    void songEndReadsAsTheNextBar();
    void midiLearnAndRemoteControl();
    void mixerTracks();
    void tempoScaleAndTransposition();
    void oscCuesWhileProcessing();
    void editsTakeEffectWhilePlaying();
    void badStemIsLeftOut();
    void playheadAndLevelAreThrottled();
    void stepping_data();
    void stepping();
};

// The expected column lists event ids in order, where needed with text and value after colons. In
// "vamp with count", bar 1 takes 2 s and the two rounds of bar 2 another 4 s, so at 7 s the
// playhead is 1 s past tick 3840, at 4800. An attacca1 of -1 leaves the fixture's setting alone.
void PlayerScenarios::scenario_data()
{
    QTest::addColumn<Events>("events");
    QTest::addColumn<int>("attacca1");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("song");
    QTest::addColumn<int>("tick");
    QTest::addColumn<bool>("playing");

    // Bar 2 (ticks 1920-3840) takes 2 s.
    QTest::newRow("vamp with count") << Events{Make<CL::Vamp>(1920u, 3840u, 1u, 2)} << -1 << "play; adv 7000"
                                     << "0 19 4:Vamp:2 4:Vamp:1 20 4::0" << "1" << 4800 << true;
    // Count 0 loops without end. Rounds start at 2, 4, 6 and 8 s, hence four Vamp events. The exit
    // at 9 s lets the round finish at 10 s, and one more second leads from 3840 to 4800.
    QTest::newRow("vamp until exit") << Events{Make<CL::Vamp>(1920u, 3840u, 1u, 0)} << -1
                                     << "play; adv 9000; exit; adv 2000"
                                     << "0 19 4:Vamp:0 4:Vamp:0 4:Vamp:0 4:Vamp:0 20 4::0" << "1" << 4800 << true;
    // Same timing as the vamp with count, but without 19 and 20, which in this table go with the
    // events that an exit can end.
    QTest::newRow("repeat") << Events{Make<CL::Repeat>(1920u, 3840u, 1u, 2)} << -1 << "play; adv 7000"
                            << "0 4:Repeat:2 4:Repeat:1 4::0" << "1" << 4800 << true;
    // One second to tick 960, a jump to 2880, and another second to 3840.
    QTest::newRow("cut") << Events{Make<CL::Cut>(960u, 2880u, 1u, 0)} << -1 << "play; adv 2000" << "0" << "1" << 3840
                         << true;
    // The exit comes at tick 1440 and jumps to the range's end at 1920; 500 ms later the playhead
    // is at 2400. Playing through without a jump would give 1920. The events call a Fermata
    // "Skip".
    QTest::newRow("skip exited inside") << Events{Make<CL::Fermata>(960u, 1920u, 1u, 0)} << -1
                                        << "play; adv 1500; exit; adv 500" << "0 19 4:Skip:0 20 4::0" << "1" << 2400
                                        << true;
    // The end at 1920 is reached after 2 s; the third second passes with the playhead held there.
    QTest::newRow("skip holds at its end") << Events{Make<CL::Fermata>(960u, 1920u, 1u, 0)} << -1
                                           << "play; adv 3000" << "0 19 4:Skip:0" << "1" << 1920 << true;
    // The playhead stands at 960 from 1 s until the exit at 2 s, then moves 480 ticks in 500 ms.
    QTest::newRow("caesura holds until exit") << Events{Make<CL::Caesura>(960u, 1u, 0)} << -1
                                              << "play; adv 2000; exit; adv 500" << "0 19 4:Caesura:0 20 4::0" << "1"
                                              << 1440 << true;
    // The same caesura with version target 2 is passed over: no events, and the full 1920 ticks in
    // 2 s.
    QTest::newRow("caesura for the sister product") << Events{SisterOnly(Make<CL::Caesura>(960u, 1u, 0))} << -1
                                                    << "play; adv 2000" << "0" << "1" << 1920 << true;
    QTest::newRow("marker passed") << Events{Make<CL::Marker>(1920u, std::string("Chorus"), 7u)} << -1
                                   << "play; adv 2500" << "0 11:1920" << "1" << 2400 << true;
    // Song 1 lasts 8 s. At its end the player stops and goes back to tick 0 of the same song, not
    // on to the next.
    QTest::newRow("attacca 0 stops at the end") << Events{} << 0 << "play; adv 9000" << "0 1" << "1" << 0 << false;
    // Song 2 starts at 8 s from its pick-up at tick 0, not from its start tick 480, so one second
    // later it is at 960.
    QTest::newRow("attacca 1 runs on") << Events{} << 1 << "play; adv 9000"
                                       << "0 15:2 14:Two 4:Pickup:0 4:ClearPickupBeat:0" << "2" << 960 << true;
    // The seek while paused adds none of the listed events. Continue sends 0 again, as Play did,
    // and goes on from 3840.
    QTest::newRow("pause, seek, continue") << Events{} << -1 << "play; adv 1000; pause; seek 3840; continue; adv 1000"
                                           << "0 2 0" << "1" << 4800 << true;
    QTest::newRow("stop returns to the start") << Events{} << -1 << "play; adv 1000; stop" << "0 1" << "1" << 0
                                               << false;
}

void PlayerScenarios::scenario()
{
    QFETCH(Events, events);
    QFETCH(int, attacca1);
    QFETCH(QString, actions);
    QFETCH(QString, expected);
    QFETCH(QString, song);
    QFETCH(int, tick);
    QFETCH(bool, playing);

    PlayerRig rig(events, attacca1 >= 0 ? std::optional<uint8_t>(attacca1) : std::nullopt);
    // Loading the first song has already logged 15 and 14, which are in flowIds and would
    // otherwise head the result.
    rig.log.Clear();
    RunActions(rig, actions);
    QCOMPARE(QString::fromStdString(rig.log.Format(flowIds)), expected);
    QCOMPARE(QString::fromStdString(rig.player->GetCurrentSongNumber()), song);
    QCOMPARE(static_cast<int>(rig.player->GetTickIndex()), tick);
    QCOMPARE(rig.player->GetIsPlaying(), playing);
}

// Song 2 has attacca 2, which takes it out of the running order: next and previous pass over it,
// and so does running on from song 1.
void PlayerScenarios::attaccaSkipsOnNextAndPrevious()
{
    PlayerRig rig({}, std::nullopt, uint8_t(2));
    QCOMPARE(rig.player->GetAttacca("2"), uint8_t(2));
    QVERIFY(rig.player->NextSong());
    QCOMPARE(rig.player->GetCurrentSongNumber(), std::string("3"));
    QVERIFY(!rig.player->NextSong());
    QVERIFY(rig.player->PrevSong());
    QCOMPARE(rig.player->GetCurrentSongNumber(), std::string("1"));

    // Running on from song 1 also passes over the skipped song.
    rig.player->SetAttacca("1", 1);
    rig.log.Clear();
    rig.player->Play();
    // Half a second past the 8 s of song 1, so the change of song has already happened.
    QVERIFY(rig.clock->AdvanceMs(8500));
    QCOMPARE(rig.player->GetCurrentSongNumber(), std::string("3"));
    QVERIFY(rig.player->GetIsPlaying());
    // Setting the attacca on the player must also reach the change log being edited.
    QCOMPARE(rig.player->GetChangeLogEditor()->GetAttacca("1").value_or(0), uint8_t(1));
}

// A caller can rely on the state as soon as Play returns, while the events are sent later from
// another thread. The state is therefore checked before the clock is settled.
void PlayerScenarios::playIsTrueOnReturnAndEventsComeLater()
{
    PlayerRig rig;
    rig.log.Clear();
    rig.player->Play();
    QVERIFY(rig.player->GetIsPlaying());
    QVERIFY(!rig.player->IsStopped());
    QVERIFY(rig.clock->Settle());
    const auto entries = rig.log.Entries();
    QVERIFY(!entries.empty());
    QCOMPARE(entries.front().id, 0);
    for (const auto& e : entries)
        QVERIFY(e.thread != std::this_thread::get_id());
}

// The fade starts at tick 480 and runs 1 s, so playback is held at 1440. The other 500 ms of the
// advance must not move it.
void PlayerScenarios::fadeThenCancel()
{
    PlayerRig rig;
    std::atomic<int> done{0};
    rig.player->Play();
    QVERIFY(rig.clock->AdvanceMs(500));
    rig.log.Clear();
    rig.player->Fade([&] { ++done; }, 1.0f);
    QVERIFY(rig.clock->AdvanceMs(1500));
    QCOMPARE(done.load(), 1);
    QVERIFY(rig.player->GetIsFaded());
    QVERIFY(!rig.player->GetIsPlaying());
    QCOMPARE(QString::fromStdString(rig.log.Format(flowIds)), QString("3 1"));
    const uint32_t heldAt = rig.player->GetTickIndex();
    QCOMPARE(heldAt, 1440u);
    rig.player->CancelFade();
    QVERIFY(!rig.player->GetIsFaded());
    // Play after a cancelled fade goes on from the held tick instead of returning to the song's
    // start.
    rig.player->Play();
    QVERIFY(rig.clock->AdvanceMs(1000));
    QCOMPARE(rig.player->GetTickIndex(), heldAt + 960);
}

// Stop is called from the player's own callback. If it waited for the thread that it is running
// on, it would never return and returned would stay false.
void PlayerScenarios::stopInsideFadeDone()
{
    PlayerRig rig;
    std::atomic<bool> returned{false};
    rig.player->Play();
    rig.player->Fade(
        [&] {
            rig.player->Stop();
            returned = true;
        },
        0.2f);
    QVERIFY(rig.clock->AdvanceMs(500));
    QVERIFY(returned.load());
    QVERIFY(rig.player->IsStopped());
    QVERIFY(!rig.player->GetIsFaded());
}

// Unlike Fade, FadeTo leaves the player running at the end, and GetIsFaded then speaks of the
// level alone. Cancelling clears that state without touching playback.
void PlayerScenarios::fadeToKeepsPlayingAtLevel()
{
    PlayerRig rig;
    std::atomic<int> done{0};
    rig.player->Play();
    rig.player->FadeTo([&] { ++done; }, 0.5f, 0.5f);
    QVERIFY(rig.clock->AdvanceMs(1000));
    QCOMPARE(done.load(), 1);
    QVERIFY(rig.player->GetIsPlaying());
    QVERIFY(rig.player->GetIsFaded());
    rig.player->CancelFade();
    QVERIFY(!rig.player->GetIsFaded());
    QVERIFY(rig.player->GetIsPlaying());
}

void PlayerScenarios::cancelledFadeLeavesTheRightLevel()
{
    QTemporaryDir dir;
    kivo::player::ShowData show = FixtureShow();
    show.songs[0].tracks[0].audioFile = "tone.wav";
    kivo::player::AudioClip tone;
    // A constant value, so that the output's peak follows the gain directly, wherever in the tone
    // it is measured.
    tone.samples.assign(48000 * 10, 0.5f);
    kivo::player::WavFile::Write(dir.filePath("tone.wav").toStdString(), tone);
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), show);

    auto clock = std::make_shared<kivo::player::VirtualClock>();
    auto output = std::make_unique<PulledOutput>();
    // The raw pointer is taken before the output is moved into the options. It is valid as long as
    // the player, declared below, is alive.
    PulledOutput* audio = output.get();
    kivo::player::PlayerOptions options;
    options.clock = clock;
    options.audio = std::move(output);
    options.midi = std::make_unique<FakeMidi>();
    kivo::Pellora2Interface player(dir.path().toStdString(), dir.path().toStdString(), nullptr, std::move(options));
    clock->Settle();
    QTRY_VERIFY_WITH_TIMEOUT(kivo::player::Engine::DecodedSamples() > 0, 5000); // stems load on their own thread
    player.SetClickVolume(0); // the tone alone
    player.Play();
    QVERIFY(clock->AdvanceMs(200));
    // Measured, not assumed: the later checks are relative to this level, so track volume and pan
    // don't matter to them.
    const float full = audio->Peak();
    QVERIFY(full > 0.05f);

    // a fade to a level keeps that level once its end is acknowledged
    player.FadeTo([] {}, 0.2f, 0.5f);
    // The arguments after the callback are the time in seconds and then the target level: 0.2 s
    // down to half. The 500 ms advance goes well past the end.
    QVERIFY(clock->AdvanceMs(500));
    QVERIFY(std::abs(audio->Peak() - full * 0.5f) < full * 0.05f);
    player.CancelFade();
    QVERIFY(std::abs(audio->Peak() - full * 0.5f) < full * 0.05f);
    QVERIFY(!player.GetIsFaded());

    // a fade to silence gives the next play its full level back
    player.Fade([] {}, 0.2f);
    QVERIFY(clock->AdvanceMs(500));
    QVERIFY(player.GetIsFaded());
    QCOMPARE(audio->Peak(), 0.0f);
    player.CancelFade();
    player.Play();
    QVERIFY(clock->AdvanceMs(100));
    QVERIFY(std::abs(audio->Peak() - full) < full * 0.05f);
    player.Shutdown();
}

// In the rows that are not found, tick 0 is where the rig starts: a failed seek must leave the
// playhead alone.
void PlayerScenarios::seekToBar_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("tick");
    QTest::newRow("bar") << "3" << true << 3840;
    // Bar 2 starts at 1920 and beat 3 lies two quarters of 480 further on, at 2880.
    QTest::newRow("bar and beat") << "2.3" << true << 2880;
    // Spaces around the number and a leading zero are accepted: bar 4 starts at 3 * 1920 = 5760.
    QTest::newRow("padded") << " 04 " << true << 5760;
    QTest::newRow("missing bar") << "99" << false << 0;
    // Bar 2 exists but has four beats, so a wrong beat fails the whole seek instead of landing on
    // the bar.
    QTest::newRow("missing beat") << "2.7" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void PlayerScenarios::seekToBar()
{
    QFETCH(QString, bar);
    QFETCH(bool, found);
    QFETCH(int, tick);
    PlayerRig rig;
    QCOMPARE(rig.player->SeekToBar(bar.toStdString()), found);
    QCOMPARE(static_cast<int>(rig.player->GetTickIndex()), tick);
}

// Here the log is not cleared, as the events sent while the player is being built are what is
// checked: the song's number comes before its title.
void PlayerScenarios::startsWithSongLoadedAndTitle()
{
    PlayerRig rig;
    const auto entries = rig.log.Entries();
    QVERIFY(entries.size() >= 2);
    QCOMPARE(entries[0].id, 15);
    QCOMPARE(entries[0].text, std::string("1"));
    QCOMPARE(entries[1].id, 14);
    QCOMPARE(entries[1].text, std::string("One"));
    QCOMPARE(rig.log.Count(7), 1);
    QCOMPARE(rig.log.Count(12), 1);
    QVERIFY(rig.player->IsStopped());
}

void PlayerScenarios::barsBeatsAndClickResolution()
{
    // Two clicks over bar 2, at 1920 and 2880, where the plain meter has beats at 1920, 2400, 2880
    // and 3360.
    PlayerRig rig({Make<CL::Click>(1920u, 3840u, 1u, 2)});
    const auto plain = rig.player->GetBarsBeats("1", false);
    const auto edited = rig.player->GetBarsBeats("1", true);
    QCOMPARE(plain.Size(), size_t(16));
    QCOMPARE(edited.Size(), size_t(14)); // bar 2 clicks twice
    // Labels count the meter's beats, whatever click is in force.
    QCOMPARE(rig.player->GetBarString(2880), std::string("2.3"));
    // 2500 is 380 ticks from 2880 and 580 from 1920, so the second click is the nearest; on the
    // plain beats below, 2400 is.
    QCOMPARE(rig.player->GetBarBeatByTick(2500).GetBeat(), 2u);        // nearest: the click at 2880
    QCOMPARE(rig.player->GetBarBeatByTick(2500, false).GetTick(), 2400u); // plain beats
    QCOMPARE(rig.player->GetBarBeatByTick(2500, false, true).GetTick(), 1920u); // bar line
    QCOMPARE(rig.player->GetBarBeatLeftByTick(2000).GetTick(), 1920u);
    QCOMPARE(rig.player->GetBarBeatLeftByTick(3000).GetTick(), 2880u);        // the click at 2880
    QCOMPARE(rig.player->GetBarBeatLeftByTick(3500, false).GetTick(), 3360u); // plain beats
    // The next plain beat is at 480, so a beat at 0 can be moved by at most 479 ticks without
    // reaching it.
    QCOMPARE(rig.player->GetAvailableShiftAfterBarBeat(0, false), 479u);

    // The pick-up of song 2 is bar 0, bar 1 starts at the start tick.
    rig.player->LoadSong("2");
    QCOMPARE(rig.player->GetCurrentStartTickIndex(), 480u);
    QCOMPARE(rig.player->GetMinStartTickIndex(), 0u);
    // The pick-up is one quarter long and is counted back from bar 1, which makes it the fourth
    // beat of bar 0.
    QCOMPARE(rig.player->GetBarString(0), std::string("0.4"));
    QCOMPARE(rig.player->GetBarString(480), std::string("1.1"));
    QVERIFY(rig.player->SeekToBar("0"));
    QCOMPARE(rig.player->GetTickIndex(), 0u);
    // Pages are looked up over the whole show: with song 2 loaded, page 2 still leads to song 1.
    QCOMPARE(rig.player->LookupPage(3), std::make_pair(std::string("2"), 0u));
    QCOMPARE(rig.player->LookupPage(2), std::make_pair(std::string("1"), 3840u));
}

using Meters = std::vector<kivo::player::MeterPoint>;
Q_DECLARE_METATYPE(Meters)

void PlayerScenarios::songEndReadsAsTheNextBar_data()
{
    QTest::addColumn<Meters>("meters");
    QTest::addColumn<uint>("startTick");
    QTest::addColumn<uint>("length");
    QTest::addColumn<uint>("tick");
    QTest::addColumn<QString>("label");
    // 480 ticks a quarter, 240 an eighth
    QTest::newRow("4/4 end") << Meters{{0, 4, 4}} << 0u << 7680u << 7680u << "5.1";
    QTest::newRow("4/4 last beat") << Meters{{0, 4, 4}} << 0u << 7680u << 7200u << "4.4";
    QTest::newRow("4/4 a tick before the end") << Meters{{0, 4, 4}} << 0u << 7680u << 7679u << "4.4";
    // Ticks after the end read the same as the end itself.
    QTest::newRow("4/4 past the end") << Meters{{0, 4, 4}} << 0u << 7680u << 9000u << "5.1";
    QTest::newRow("3/4 end") << Meters{{0, 3, 4}} << 0u << 4320u << 4320u << "4.1";
    QTest::newRow("3/4 last beat") << Meters{{0, 3, 4}} << 0u << 4320u << 3840u << "3.3";
    QTest::newRow("6/8 end") << Meters{{0, 6, 8}} << 0u << 2880u << 2880u << "3.1";
    // Bars of 6/8 have 1440 ticks and start at 0 and 1440. 2640 is 1200 ticks into the second,
    // five eighths, so it is beat 6.
    QTest::newRow("6/8 last beat") << Meters{{0, 6, 8}} << 0u << 2880u << 2640u << "2.6";
    // Bar 1 starts at 480 and a 5/4 bar has 2400 ticks, so bar 2 starts at 2880 and ends at 5280,
    // where bar 3 would begin.
    QTest::newRow("5/4 after a pick-up") << Meters{{0, 5, 4}} << 480u << 5280u << 5280u << "3.1";
    // bars of 1920, 1680 and 1680 ticks
    QTest::newRow("4/4 then 7/8") << Meters{{0, 4, 4}, {1920, 7, 8}} << 0u << 5280u << 5280u << "4.1";
    // The second 7/8 bar starts at 1920 + 1680 = 3600. 5040 is six eighths later, the seventh
    // beat.
    QTest::newRow("4/4 then 7/8, last beat") << Meters{{0, 4, 4}, {1920, 7, 8}} << 0u << 5280u << 5040u << "3.7";
    // The third bar is cut off after one beat, at 3840 + 480. The end still reads as bar 4, not as
    // beat 2 of bar 3.
    QTest::newRow("last bar cut short") << Meters{{0, 4, 4}} << 0u << 4320u << 4320u << "4.1";
    QTest::newRow("last bar cut short, its beat") << Meters{{0, 4, 4}} << 0u << 4320u << 3840u << "3.1";
}

// The song's end is named as the edit tools' Out pickers name it, the bar
// after the last one, not by the beat before it.
void PlayerScenarios::songEndReadsAsTheNextBar()
{
    QFETCH(Meters, meters);
    QFETCH(uint, startTick);
    QFETCH(uint, length);
    QFETCH(uint, tick);
    QFETCH(QString, label);
    kivo::player::ShowData show = FixtureShow();
    show.songs.resize(1);
    kivo::player::SongData& song = show.songs[0];
    song.meterMap = meters;
    song.startTick = startTick;
    song.length = length;
    song.audioEndTick = length;
    // The fixture's pages would not fit here: its second one is at tick 3840, beyond the end of
    // the 6/8 song of 2880 ticks.
    song.pages = {{1, 0}};
    PlayerRig rig(show, {});
    // Naming the song and using the loaded one must give the same label.
    QCOMPARE(QString::fromStdString(rig.player->GetBarString("1", tick)), label);
    QCOMPARE(QString::fromStdString(rig.player->GetBarString(tick)), label);
}

// A command is learned from the next note and is then triggered by that note.
void PlayerScenarios::midiLearnAndRemoteControl()
{
    PlayerRig rig;
    QCOMPARE(rig.player->GetMidiSources().size(), size_t(2));
    QCOMPARE(rig.player->GetMidiSources()[1].GetSourceName(), std::string("Pads"));
    QVERIFY(!rig.player->HasMidiSource());
    rig.player->SetMidiSource(1);
    QVERIFY(rig.player->HasMidiSource());
    QCOMPARE(rig.player->GetConnectedSourceIndex(), uint8_t(1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, rig.player->SetMidiSource(5));

    rig.log.Clear();
    rig.player->LearnMidiCommand(midi_commands::Play);
    QVERIFY(rig.player->IsMidiCommandLearning(midi_commands::Play));
    rig.midi->Send({0x91, 60, 100}); // note on, channel 2
    QVERIFY(rig.clock->Settle());
    QVERIFY(rig.clock->Settle());
    // The value of event 16 packs three numbers: the command from bit 16 up, the status byte in
    // the next eight bits and the note in the lowest eight. Note 60 on status 0x91 gives 0x913C
    // below the command.
    QCOMPARE(QString::fromStdString(rig.log.Format({16, 17, 18})),
             QString("18 16:%1").arg((midi_commands::Play << 16) | (0x91 << 8) | 60));
    const auto learned = rig.player->GetLearnedCommands().at(midi_commands::Play);
    // The learned status is stored without its channel, which is kept separately and counted from
    // 0: 0x91 becomes 0x90 and channel 1.
    QCOMPARE(learned.status, uint8_t(0x90));
    QCOMPARE(learned.channel, uint8_t(1));
    QCOMPARE(learned.note, uint8_t(60));

    rig.midi->Send({0x91, 60, 0}); // a note off does nothing
    QVERIFY(rig.clock->Settle());
    QVERIFY(!rig.player->GetIsPlaying());
    // Learned with velocity 100 but triggered with velocity 1: the velocity is not part of the
    // match, as long as it is not 0.
    rig.midi->Send({0x91, 60, 1});
    QVERIFY(rig.clock->Settle());
    QVERIFY(rig.clock->Settle());
    QVERIFY(rig.player->GetIsPlaying());

    // Asking again cancels.
    rig.log.Clear();
    rig.player->LearnMidiCommand(midi_commands::Stop);
    rig.player->LearnMidiCommand(midi_commands::Stop);
    QVERIFY(rig.clock->Settle());
    QCOMPARE(QString::fromStdString(rig.log.Format({16, 17})), QString("17:%1").arg(midi_commands::Stop));
    QVERIFY(!rig.player->IsMidiCommandLearning(midi_commands::Stop));
}

// Changes to one track are read back from the mixer, an unknown track id throws, and a reset takes
// back mute, solo and volume together.
void PlayerScenarios::mixerTracks()
{
    PlayerRig rig;
    PelloraInterface& p = *rig.player;
    QCOMPARE(p.GetTrackNamesByTrackId().size(), size_t(2));
    QVERIFY(p.GetTrackIsVocalTrack(2));
    p.SetTrackIsMuted(1, true);
    p.SetTrackIsSoloed(2, true);
    p.SetTrackVolume(2, 90);
    p.SetTrackPan(2, 10);
    QVERIFY(p.GetTrackIsMuted(1));
    QCOMPARE(p.GetTrackVolume(2), uint8_t(90));
    QCOMPARE(p.GetTrackPan(2), uint8_t(10));
    QCOMPARE(p.GetTrackProgramId(2), uint8_t(52));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, p.SetTrackIsMuted(9, true));
    p.ResetMixerToDefaultSettings();
    QVERIFY(!p.GetTrackIsMuted(1));
    QVERIFY(!p.GetTrackIsSoloed(2));
    QCOMPARE(p.GetTrackVolume(2), uint8_t(100));
}

// Follows tempo and transposition through two ranges and then puts the global settings on top of
// them.
void PlayerScenarios::tempoScaleAndTransposition()
{
    // Bar 1 twice as fast, bar 2 transposed up 2.
    PlayerRig rig({Make<CL::TempoScale>(0u, 1920u, 1u, 2.0), Make<CL::Transpose>(1920u, 3840u, 2u, 2)});
    rig.log.Clear();
    rig.player->Play();
    QVERIFY(rig.clock->AdvanceMs(1500)); // 1 s for bar 1, then 0.5 s at 960 ticks/s
    // Bar 1 ends after 1 s at double speed, then 500 ms at the normal speed add 480 ticks to 1920.
    QCOMPARE(rig.player->GetTickIndex(), 2400u);
    // The transposition is reported once, on entering bar 2, and not again while it stays the
    // same.
    QCOMPARE(QString::fromStdString(rig.log.Format({8})), QString("8"));
    const auto entries = rig.log.Entries();
    auto last = [&](int id) {
        // Searches from the back for the latest event of this id. If there is none, the id -1
        // entry has empty text and value 0, so the comparisons below fail instead of reading past
        // the log.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->id == id)
                return *it;
        return EventLog::Entry{-1, 0, "", {}};
    };
    QCOMPARE(last(8).value, 2);
    QCOMPARE(last(6).text, std::string("120"));
    QCOMPARE(last(9).text, std::string("100%"));

    // The global scale and transposition add to the ranges.
    rig.player->SetTempoScale(1.5);
    rig.player->SetTransposition(-1);
    rig.player->UpdateOnce();
    QVERIFY(rig.clock->Settle());
    // The changes made by the two setters have been sent by now. The log is cleared after this, so
    // that the second UpdateOnce shows what it sends with nothing new to report.
    QCOMPARE(rig.log.Entries().back().id, 13);
    rig.log.Clear();
    rig.player->UpdateOnce();
    QVERIFY(rig.clock->Settle());
    const QString state = QString::fromStdString(rig.log.Format({5, 6, 7, 8, 9}));
    // An update repeats the full state in this fixed order, which is why the entries below can be
    // read by index, entry 0 being id 5.
    QCOMPARE(state, QString("5 6 7 8 9"));
    const auto now = rig.log.Entries();
    QCOMPARE(now[1].text, std::string("180"));
    QCOMPARE(now[2].text, std::string("4/4"));
    // The range's +2 and the global -1 add up to 1, whereas the tempo scales multiply: 120 * 1.5 =
    // 180.
    QCOMPARE(now[3].value, 1);
    QCOMPARE(now[4].text, std::string("150%"));
    QCOMPARE(now[0].text, std::string("C"));
}

namespace {
// Records the cues handed over by the player. They arrive on a thread other than the test's, so
// messages and thread are read and written under the mutex.
class CueSink : public kivo::PlayerOscCallback
{
public:
    // Ignored on purpose of the comparison: a cue delivered this way instead of through
    // EnqueueEvent would be missing from messages.
    void ExecuteEvent(const CL::Osc&, unsigned int) override {}
    void EnqueueEvent(const CL::Osc& cue, unsigned int delay) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Joins message and delay for a single comparison, as in "/go 2@0".
        messages.push_back(cue.osc_properties().Message() + "@" + std::to_string(delay));
        thread = std::this_thread::get_id();
    }
    void SetDefaultPort(std::uint16_t p) override { port = p; }
    std::mutex mutex;
    std::vector<std::string> messages;
    std::thread::id thread;
    std::uint16_t port = 0;
};
} // namespace

void PlayerScenarios::oscCuesWhileProcessing()
{
    QTemporaryDir dir;
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
    CL::ChangeLogData data;
    CL::SongLog one("1");
    one.Add(CL::Osc(960, 1, CL::OscProperties("/go 1", "n1")));
    one.Add(CL::Osc(2880, 2, CL::OscProperties("/go 2", "n1")));
    data.songs["1"] = one;
    CL::ChangeLogFile::Write(dir.filePath("x-1.0.logdata").toStdString(), data);
    auto clock = std::make_shared<kivo::player::VirtualClock>();
    kivo::player::PlayerOptions options;
    options.clock = clock;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
    options.midi = std::make_unique<FakeMidi>();
    auto sink = std::make_shared<CueSink>();
    kivo::Pellora2Interface player(dir.path().toStdString(), dir.path().toStdString(), sink, std::move(options));
    player.SetOscControlDefaultPort(55100);
    // Compared without moving the clock, so the port has to be passed on within the call itself.
    QCOMPARE(sink->port, std::uint16_t(55100));
    player.Play();
    // Playback is now at tick 1920, past the cue at 960. Switching processing on must not deliver
    // that cue late.
    QVERIFY(clock->AdvanceMs(2000)); // processing off: the first cue is not handed over
    player.DoOscProcessing(true);
    // 1500 ms more lead to tick 3360 and so over the second cue at 2880.
    QVERIFY(clock->AdvanceMs(1500));
    {
        std::lock_guard<std::mutex> guard(sink->mutex);
        QCOMPARE(sink->messages, std::vector<std::string>{"/go 2@0"});
        QVERIFY(sink->thread != std::this_thread::get_id());
    }
    player.Shutdown();
}

void PlayerScenarios::editsTakeEffectWhilePlaying()
{
    PlayerRig rig;
    rig.player->Play();
    QVERIFY(rig.clock->AdvanceMs(500));
    CL::Editor* editor = rig.player->GetChangeLogEditor();
    // Chooses the song that the next AddEvent applies to, so it has to come first.
    editor->SelectSongLogForEditing("1");
    editor->AddEvent(CL::Cut(960, 3840, 1, 0));
    // Makes the player take up the edit. This happens at tick 480, before the cut's start at 960,
    // so the jump is still ahead.
    rig.player->LoadNewChangeLog();
    QVERIFY(rig.clock->AdvanceMs(1000)); // reaches 960 at 1 s, then jumps
    QCOMPARE(rig.player->GetTickIndex(), 3840u + 480u);
    QCOMPARE(rig.player->GetChangeLogPanelEvents().size(), size_t(1));
    QVERIFY(rig.player->GetMarkers("").empty());
}

// A stem that is missing or unreadable must not keep the show from playing. The WAV reader throws
// for the broken file, but the player drops the track and goes on.
void PlayerScenarios::badStemIsLeftOut()
{
    QTemporaryDir dir;
    kivo::player::ShowData show = FixtureShow();
    show.songs[0].tracks[0].audioFile = "missing.wav";
    show.songs[0].tracks[1].audioFile = "broken.wav";
    QFile broken(dir.filePath("broken.wav"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("RIFF....WAVEjunk");
    // Closed before anything reads it, so that the bytes are no longer held in QFile's buffer.
    broken.close();
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), show);
    QVERIFY_THROWS_EXCEPTION(kivo::player::WavError, kivo::player::WavFile::Read(dir.filePath("broken.wav").toStdString()));
    kivo::player::PlayerOptions options;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(true);
    options.midi = std::make_unique<FakeMidi>();
    kivo::Pellora2Interface player(dir.path().toStdString(), dir.path().toStdString(), nullptr, std::move(options));
    player.Play();
    // No virtual clock is set here, so the test polls until playback has visibly moved.
    QTRY_VERIFY_WITH_TIMEOUT(player.GetTickIndex() > 100, 3000);
    player.Shutdown();
}

void PlayerScenarios::playheadAndLevelAreThrottled()
{
    PlayerRig rig;
    rig.player->Play();
    QVERIFY(rig.clock->Settle());
    // Drops what the start itself sent, including the beat at tick 0, so that the counts cover
    // exactly the second that follows.
    rig.log.Clear();
    QVERIFY(rig.clock->AdvanceMs(1000));
    // About thirty a second. The range leaves room for how the audio blocks happen to fall on the
    // interval.
    QVERIFY2(rig.log.Count(13) >= 25 && rig.log.Count(13) <= 31, qPrintable(QString::number(rig.log.Count(13))));
    QVERIFY(rig.log.Count(21) >= 25 && rig.log.Count(21) <= 31);
    // Beats are not throttled: the second runs from tick 0 to 960, and the beat at its very end is
    // counted.
    QCOMPARE(rig.log.Count(10), 2); // beats at 480 and 960
}

void PlayerScenarios::stepping_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("to");
    QTest::newRow("next marker") << 3000 << "right" << 5760;
    QTest::newRow("previous marker") << 3000 << "left" << 1920;
    // With no marker or bar left in that direction, the playhead stays where it is.
    QTest::newRow("no marker after") << 6000 << "right" << 6000;
    QTest::newRow("next bar") << 3000 << "next" << 3840;
    // From within bar 2 this goes to the start of that same bar.
    QTest::newRow("previous bar") << 3000 << "prev" << 1920;
    // Already on a bar line, it goes a whole bar back; otherwise repeated steps would get stuck
    // there.
    QTest::newRow("previous bar from a bar line") << 1920 << "prev" << 0;
    // 7000 lies in the last bar, which starts at 5760. The step does not run on to the song's end
    // at 7680.
    QTest::newRow("no bar after the last") << 7000 << "next" << 7000;
}

void PlayerScenarios::stepping()
{
    QFETCH(int, from);
    QFETCH(QString, step);
    QFETCH(int, to);
    PlayerRig rig({Make<CL::Marker>(1920u, std::string("A"), 1u), Make<CL::Marker>(5760u, std::string("B"), 2u)});
    rig.player->Seek(static_cast<uint32_t>(from));
    if (step == "right")
        rig.player->SeekRight();
    else if (step == "left")
        rig.player->SeekLeft();
    else if (step == "next")
        rig.player->SeekToNextMeasure();
    else
        rig.player->SeekToPreviousMeasure();
    QCOMPARE(static_cast<int>(rig.player->GetTickIndex()), to);
}

QTEST_GUILESS_MAIN(PlayerScenarios)
#include "tst_player_scenarios.moc"
