/*
 * Calls the main controller's transport slots directly and checks which calls reach a scripted
 * player, which records them as text such as "Seek(4000)". One window serves all cases, so init()
 * clears what the previous case left behind and each case sets the player state it needs. Most
 * tests are rows of slot, state and expected calls. The fade tests also run the completion on a
 * second thread, to tell what happens there from what waits for the GUI thread's event loop.
 */
#include "main_window_under_test.h"
#include "scripted_player.h"

#include "musical_main_controller.h"

#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>
#include <thread>

// Keeps the static QML plugins in the binary, so that the window's imports can be found.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::MusicalMainController;
using fixture::ScriptedState;

namespace {

using Slot = std::function<void(MusicalMainController&)>;

// The flags are, in order, playing, paused, faded and stopped. Each of these constants sets
// exactly one; a row below builds a mixed state itself.
const ScriptedState kStopped{false, false, false, true};
const ScriptedState kPlaying{true, false, false, false};
const ScriptedState kPaused{false, true, false, false};
// Halted by a fade that ran out, position kept.
const ScriptedState kFaded{false, false, true, false};

} // namespace

// Both types appear as test data columns, which store their values in a QVariant and so need a
// metatype.
Q_DECLARE_METATYPE(Slot)
Q_DECLARE_METATYPE(ScriptedState)

class TestTransportSlots : public QObject
{
    Q_OBJECT

private:
    // The cast to a reference throws if the controller's player is not the scripted one, so a
    // wrong set-up shows at once.
    fixture::ScriptedPlayer& Player() { return dynamic_cast<fixture::ScriptedPlayer&>(*controller_->GetPlayer()); }

    // Runs the completion the last fade was given on a thread of its own,
    // as the player does.
    void CompleteFadeOnAnotherThread()
    {
        // A fade that was never started leaves no completion, and the check reports that before a
        // thread is made.
        std::function<void()> done = Player().TakeFadeDone();
        QVERIFY(done);
        std::thread player(done);
        // Joining means that whatever the completion does on its own thread is over on return.
        // This thread handles no events meanwhile, so work queued for it is still waiting.
        player.join();
    }

    // Declared before window_, which is handed a pointer to it, so it is destroyed later.
    fixture::ScriptedPlayerFactory factory_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;
    // Borrowed from window_, which has to outlive every use of it.
    MusicalMainController* controller_ = nullptr;

private slots:
    // One window for every case: the player's state is set by each case.
    void initTestCase()
    {
        window_ = std::make_unique<fixture::MainWindowUnderTest>(&factory_);
        controller_ = window_->Controller();
        QVERIFY(controller_->GetPlayer());
    }

    void init()
    {
        // The order matters: events still queued by the previous case run first, so that any
        // player calls they make are thrown away by TakeCalls() at the end.
        QCoreApplication::processEvents();
        // Drops a completion left by an earlier fade; otherwise a later case could take it for its
        // own.
        Player().TakeFadeDone();
        Player().SetBarFound(true);
        Player().TakeCalls();
    }

    void cleanupTestCase()
    {
        // Cleared first, so that it never points into a destroyed window.
        controller_ = nullptr;
        window_.reset();
    }

    void slot_in_player_state_data()
    {
        QTest::addColumn<Slot>("slot");
        QTest::addColumn<ScriptedState>("state");
        // The complete list of calls in order. An empty list means that the slot must leave the
        // player alone.
        QTest::addColumn<QStringList>("calls");

        const Slot play = [](MusicalMainController& c) { c.Play_(); };
        const Slot pauseToggle = [](MusicalMainController& c) { c.PauseToggle_(); };
        const Slot pauseSlot = [](MusicalMainController& c) { c.PauseToggleSlot_(); };
        // Slots take milliseconds while the player is given seconds, so 3000 is expected as
        // "Fade(3)".
        const Slot fade = [](MusicalMainController& c) { c.Fade_(3000); };
        const Slot fadeToStop = [](MusicalMainController& c) { c.FadeToStop_(5000); };
        const Slot fadeTo = [](MusicalMainController& c) { c.FadeTo_(2000, 50.0); };
        const Slot completeNext = [](MusicalMainController& c) { c.FadeComplete_(true); };
        const Slot completeStay = [](MusicalMainController& c) { c.FadeComplete_(false); };
        const Slot jumpBack = [](MusicalMainController& c) { c.JumpPlayheadByTicks_(-1000); };

        // Play is passed on in every state; resuming from a pause is left to the player.
        QTest::newRow("play while stopped") << play << kStopped << QStringList{"Play"};
        QTest::newRow("play while paused resumes") << play << kPaused << QStringList{"Play"};
        QTest::newRow("play while playing still plays") << play << kPlaying << QStringList{"Play"};
        QTest::newRow("stop") << Slot([](MusicalMainController& c) { c.Stop_(); }) << kPlaying
                              << QStringList{"Stop"};
        QTest::newRow("continue") << Slot([](MusicalMainController& c) { c.ContinuePlay_(); }) << kPlaying
                                  << QStringList{"Continue"};
        QTest::newRow("exit flow control") << Slot([](MusicalMainController& c) { c.ContinueFlow_(); }) << kPlaying
                                           << QStringList{"FlowControlExit"};

        // The toggle pauses when the player is playing or merely faded, and plays when it is
        // paused or stopped.
        QTest::newRow("pause toggle while playing pauses") << pauseToggle << kPlaying << QStringList{"Pause(false)"};
        QTest::newRow("pause toggle while faded pauses") << pauseToggle << kFaded << QStringList{"Pause(false)"};
        QTest::newRow("pause toggle while paused plays") << pauseToggle << kPaused << QStringList{"Play"};
        QTest::newRow("pause toggle while stopped plays") << pauseToggle << kStopped << QStringList{"Play"};
        // With both flags set, paused wins over faded, so the toggle plays.
        QTest::newRow("pause toggle paused and faded plays")
            << pauseToggle << ScriptedState{false, true, true, false} << QStringList{"Play"};
        QTest::newRow("menu play-pause while playing") << pauseSlot << kPlaying << QStringList{"Pause(false)"};
        // The slot's own argument is handed on, which turns "Pause(false)" into "Pause(true)".
        QTest::newRow("pause toggle after a fade")
            << Slot([](MusicalMainController& c) { c.PauseToggle_(true); }) << kFaded << QStringList{"Pause(true)"};

        QTest::newRow("fade while playing") << fade << kPlaying << QStringList{"Fade(3)"};
        // There is nothing to fade unless the player is playing, so both kinds of fade-out make no
        // call when it is stopped or paused.
        QTest::newRow("fade while stopped") << fade << kStopped << QStringList{};
        QTest::newRow("fade while paused") << fade << kPaused << QStringList{};
        QTest::newRow("fade to stop while playing") << fadeToStop << kPlaying << QStringList{"Fade(5)"};
        QTest::newRow("fade to stop while paused") << fadeToStop << kPaused << QStringList{};
        // Unlike the fade-outs, a fade to a level is also accepted while stopped. The level comes
        // in percent and goes out as a fraction: 50 becomes 0.5.
        QTest::newRow("fade to half while stopped") << fadeTo << kStopped << QStringList{"FadeTo(2, 0.5)"};
        QTest::newRow("fade to half while playing") << fadeTo << kPlaying << QStringList{"FadeTo(2, 0.5)"};
        // Levels are clamped to the range 0 to 1: 180 percent gives 1 and, in the next row, -5
        // gives 0. The 250 ms become 0.25 s.
        QTest::newRow("fade to more than full")
            << Slot([](MusicalMainController& c) { c.FadeTo_(250, 180.0); }) << kPlaying
            << QStringList{"FadeTo(0.25, 1)"};
        QTest::newRow("fade to below silence")
            << Slot([](MusicalMainController& c) { c.FadeTo_(1000, -5.0); }) << kPlaying
            << QStringList{"FadeTo(1, 0)"};

        // The next song needs both the request and a player that is still faded. The fade is
        // cancelled in all three rows, and after the song change where there is one.
        QTest::newRow("fade done, faded, next asked") << completeNext << kFaded
                                                      << QStringList{"NextSong", "CancelFade"};
        QTest::newRow("fade done, not faded, next asked") << completeNext << kPlaying << QStringList{"CancelFade"};
        QTest::newRow("fade done, faded, next not asked") << completeStay << kFaded << QStringList{"CancelFade"};

        QTest::newRow("next song") << Slot([](MusicalMainController& c) { c.NextSong_(); }) << kPlaying
                                   << QStringList{"NextSong"};
        QTest::newRow("previous song") << Slot([](MusicalMainController& c) { c.PrevSong_(); }) << kStopped
                                       << QStringList{"PrevSong"};
        QTest::newRow("next marker") << Slot([](MusicalMainController& c) { c.SeekNextMarkerRequested_(); })
                                     << kPlaying << QStringList{"SeekRight"};
        QTest::newRow("previous marker") << Slot([](MusicalMainController& c) { c.SeekPrevMarkerRequested_(); })
                                         << kPlaying << QStringList{"SeekLeft"};
        QTest::newRow("next bar") << Slot([](MusicalMainController& c) { c.SeekNextBarRequested_(); }) << kStopped
                                  << QStringList{"SeekToNextMeasure"};
        QTest::newRow("previous bar") << Slot([](MusicalMainController& c) { c.SeekPrevBarRequested_(); })
                                      << kStopped << QStringList{"SeekToPreviousMeasure"};
        QTest::newRow("jump to bar") << Slot([](MusicalMainController& c) { c.JumpToBar_("12.3"); }) << kStopped
                                     << QStringList{"SeekToBar(12.3)"};
        // Even an empty text is handed on; whether such a bar exists is for the player to answer.
        QTest::newRow("jump to an empty bar") << Slot([](MusicalMainController& c) { c.JumpToBar_(""); })
                                              << kPlaying << QStringList{"SeekToBar()"};

        // slot_in_player_state() puts the playhead at 5000, so -1000 leads to 4000. While playing,
        // the seek is wrapped in a pause and a play; otherwise it stands alone.
        QTest::newRow("playhead back while playing") << jumpBack << kPlaying
                                                     << QStringList{"Pause(false)", "Seek(4000)", "Play"};
        QTest::newRow("playhead back while paused") << jumpBack << kPaused << QStringList{"Seek(4000)"};
        QTest::newRow("playhead back while stopped") << jumpBack << kStopped << QStringList{"Seek(4000)"};
        // 5000 - 6000 would be negative, so the target is held at 0.
        QTest::newRow("playhead before the start stops at 0")
            << Slot([](MusicalMainController& c) { c.JumpPlayheadByTicks_(-6000); }) << kStopped
            << QStringList{"Seek(0)"};
        QTest::newRow("playhead forward") << Slot([](MusicalMainController& c) { c.JumpPlayheadByTicks_(2500); })
                                          << kStopped << QStringList{"Seek(7500)"};

        QTest::newRow("attacca") << Slot([](MusicalMainController& c) { c.onAttaccaStageChanged("3", 2); })
                                 << kStopped << QStringList{"SetAttacca(3, 2)"};
        // Zooming does not concern the player, and without a timeline the slot has to return
        // quietly.
        QTest::newRow("zoom without a timeline") << Slot([](MusicalMainController& c) { c.ZoomInRequested_(); })
                                                 << kPlaying << QStringList{};
    }

    void slot_in_player_state()
    {
        QFETCH(Slot, slot);
        QFETCH(ScriptedState, state);
        QFETCH(QStringList, calls);
        // State and tick are set before the slot runs, since it decides by them.
        Player().SetState(state);
        Player().SetTick(5000);
        slot(*controller_);
        QCOMPARE(Player().TakeCalls(), calls);
    }

    void jump_to_bar_reports_what_the_player_found_data()
    {
        QTest::addColumn<bool>("found");
        QTest::newRow("found") << true;
        QTest::newRow("not found") << false;
    }

    void jump_to_bar_reports_what_the_player_found()
    {
        QFETCH(bool, found);
        Player().SetBarFound(found);
        // The spy is attached before the call because the result is expected by the time
        // JumpToBar_() returns; the count is read without waiting.
        QSignalSpy result(controller_, &MusicalMainController::JumpToBarResult);
        controller_->JumpToBar_("99");
        QCOMPARE(result.count(), 1);
        QCOMPARE(result.at(0).at(0).toBool(), found);
    }

    void fade_completion_hops_to_the_gui_thread_data()
    {
        QTest::addColumn<Slot>("slot");
        QTest::addColumn<ScriptedState>("stateWhenDone");
        // The calls are split by when they are seen: this column once the player's thread has
        // ended, the next after the GUI thread has handled its events.
        QTest::addColumn<QStringList>("onPlayerThread");
        QTest::addColumn<QStringList>("onGuiThread");

        QTest::newRow("fade, then faded: next song")
            << Slot([](MusicalMainController& c) { c.Fade_(3000); }) << kFaded << QStringList{}
            << QStringList{"NextSong", "CancelFade"};
        // Music that is playing again when the completion arrives must not be cut off by a song
        // change.
        QTest::newRow("fade, played again meanwhile: stays")
            << Slot([](MusicalMainController& c) { c.Fade_(3000); }) << kPlaying << QStringList{}
            << QStringList{"CancelFade"};
        // The state is faded here as well, yet NextSong must not come: a fade to a level does not
        // ask for it.
        QTest::newRow("fade to half: never changes song")
            << Slot([](MusicalMainController& c) { c.FadeTo_(2000, 50.0); }) << kFaded << QStringList{}
            << QStringList{"CancelFade"};
        // The stop is made directly on the player's thread, without waiting for the GUI thread;
        // cancelling the fade comes later.
        QTest::newRow("fade to stop: stopped first, no next song")
            << Slot([](MusicalMainController& c) { c.FadeToStop_(1000); }) << kFaded << QStringList{"Stop"}
            << QStringList{"CancelFade"};
    }

    void fade_completion_hops_to_the_gui_thread()
    {
        QFETCH(Slot, slot);
        QFETCH(ScriptedState, stateWhenDone);
        QFETCH(QStringList, onPlayerThread);
        QFETCH(QStringList, onGuiThread);

        // The fade has to start while playing, because Fade_() and FadeToStop_() do nothing
        // otherwise and would leave no completion to run.
        Player().SetState(kPlaying);
        slot(*controller_);
        // Discards the call that started the fade, so that the lists below hold only what the
        // completion causes.
        Player().TakeCalls();
        // Set before the completion runs, since the controller looks at the player's state then to
        // choose between moving on and staying.
        Player().SetState(stateWhenDone);
        CompleteFadeOnAnotherThread();
        // Nothing of the completion ran on the player's thread but the stop.
        QCOMPARE(Player().TakeCalls(), onPlayerThread);
        // Calls() is used here and not TakeCalls(), because the macro evaluates its expression
        // repeatedly, and taking would lose calls seen by an earlier try.
        QTRY_COMPARE_WITH_TIMEOUT(Player().Calls(), onGuiThread, 5000);
    }
};

// Supplies main(); the moc output follows because the test class is declared in this source file.
QTEST_MAIN(TestTransportSlots)
#include "tst_transport_slots.moc"
