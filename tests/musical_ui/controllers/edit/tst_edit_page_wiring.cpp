/*
 * Runs the edit page inside the application's real main window on the demo show and checks its
 * links to the menu, the message dialogs, the timeline and the player. For each test init opens a
 * new window and waits until the first song has reached the page. Tests then emit timeline
 * signals, set list rows, invoke menu functions or send mouse events, and read the result from the
 * change log, the models, the timeline and the dialogs. The helpers fetch their objects anew on
 * each call, because edits and show reloads replace them.
 */
#include "main_window_under_test.h"

#include "dialog_controller.h"
#include "edit_controller.h"
#include "edit_model.h"
#include "event_list_controller.h"
#include "marker_list_controller.h"
#include "musical_main_controller.h"
#include "timeline_marker_controller.h"
#include "time_region_controller.h"
#include "timeline_controller.h"
#include "timeline_pointer.h"

#include "kivo_core/editor.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/interface.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <memory>

// Links the static QML plugins into the test program, so that the main window's QML can import
// their modules.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::EditController;
using kivo::qt::MusicalMainController;

namespace {

// Ticks in a 4/4 bar, counted from tick 0: 2 * kBar is the start of bar 3.
constexpr std::uint32_t kBar = 1920;
// An upper limit of ten seconds. The QTRY checks go on as soon as their condition holds, so the
// length costs time only when a test fails.
constexpr int kWaitMs = 10000;

// A player that can be told to refuse attacca changes, as a read-only change
// log does.
class AttaccaRefusingPlayer : public fixture::CountingPlayer
{
public:
    using fixture::CountingPlayer::CountingPlayer;
    // Throws before the base class is reached, so a refused change leaves the stored state as it
    // was.
    void SetAttacca(const std::string& songNumber, std::uint8_t state) override
    {
        if (refuse)
            throw CL::EditorError("This change log cannot be changed.");
        fixture::CountingPlayer::SetAttacca(songNumber, state);
    }
    // Static, because the player is made by the factory inside the window and a test has no
    // pointer of this type to it. It outlives each window, so cleanup has to set it back.
    static inline std::atomic<bool> refuse{false};
};

// Makes the refusing player in place of the one the base factory would make, so a test can turn
// the refusal on in a window that is already running.
class AttaccaRefusingFactory : public fixture::QuietPlayerFactory
{
public:
    std::unique_ptr<Interface> CreatePlayer(const QString& showFolder,
                                            std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override
    {
        // Uses the null audio output and the fixture's empty MIDI input, so the tests need no
        // sound or MIDI device. The options own both through unique pointers and are therefore
        // moved into the player.
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<fixture::NoMidiInput>();
        return std::make_unique<AttaccaRefusingPlayer>(showFolder.toStdString(), dataDirectory().toStdString(),
                                                       std::move(oscCallback), std::move(options));
    }
};

} // namespace

// The edit page inside the real main window on the demo show.
class TestEditPageWiring : public QObject
{
    Q_OBJECT

private:
    // Handed to each window by address, so it is declared before window_ and destroyed after it.
    AttaccaRefusingFactory factory_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;
    // Borrowed from window_: valid from init until cleanup resets the window.
    MusicalMainController* main_ = nullptr;

    QObject* View() const { return main_->GetQmlObject(); }
    QObject* Panel() const { return View()->property("editPanelControl").value<QObject*>(); }
    QObject* PanelChild(const char* property) const { return Panel()->property(property).value<QObject*>(); }
    QObject* Menu() const { return View()->property("menu").value<QObject*>(); }
    // Asked for on each use. Loading a show deletes the edit controller and makes another, so a
    // stored pointer would be left dangling.
    EditController* Edit() const { return main_->GetEditController(); }

    // First event of that kind in the change-log list, or null. The pointer belongs to the model's
    // list, so fetch it again after an edit rather than keep it.
    const cmn::KivoEvent* PanelEvent(char code) const
    {
        for (const auto& event : main_->GetEditModel()->GetChangeLogPanelEvents())
            if (event->code() == code)
                return event.get();
        return nullptr;
    }

    // The events of the timeline items that are selected.
    std::vector<cmn::KivoEvent> SelectedOnTimeline() const
    {
        // Collects copies, which stay valid when the timeline is rebuilt. Only regions and markers
        // are looked at; a selected caesura would not appear here.
        std::vector<cmn::KivoEvent> selected;
        for (const auto& region : main_->GetTimeline()->Regions())
            if (region->IsSelected() && region->GetEvent())
                selected.push_back(*region->GetEvent());
        for (const auto& marker : main_->GetTimeline()->Markers())
            if (marker->IsSelected() && marker->GetEvent())
                selected.push_back(*marker->GetEvent());
        return selected;
    }

    // Empty when no dialog is open. A test that expects a title then fails cleanly, and one that
    // rules out a title passes.
    QString DialogTitle() const
    {
        const auto* dialog = main_->GetMessageDialogs().Current();
        return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("title").toString() : QString();
    }

    QString DialogText() const
    {
        const auto* dialog = main_->GetMessageDialogs().Current();
        return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("text").toString() : QString();
    }

    QQuickWindow* MainWindow() const { return qobject_cast<QQuickWindow*>(View()); }

    // The notice shown at start is modal: the user closes it before working
    // the main window.
    void CloseStartNotice()
    {
        const auto* notice = main_->GetMessageDialogs().Current();
        // Does nothing if no notice is open or if its QML object is not a window of its own.
        if (auto* window = notice ? qobject_cast<QQuickWindow*>(notice->GetQmlObject()) : nullptr) {
            window->close();
            // Input to the main window stays blocked as long as the modal notice is up, so the
            // helper returns only once it has gone or the time is over.
            QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);
        }
    }

    // Needs kind and id together: the tempo-scale test has two regions of the same kind. The entry
    // belongs to the timeline, so look it up again after an edit.
    const kivo::qt::TimelineEntry* RegionOf(char code, std::uint32_t id) const
    {
        for (const auto& region : main_->GetTimeline()->Regions())
            if (region->GetEvent() && region->GetEvent()->code() == code && region->GetEvent()->EventId() == id)
                return region.get();
        return nullptr;
    }

    // Reads the selected song's log in the editor itself, past the models, so a test sees what was
    // really stored. Null if the song has no log or the event is not in it.
    const cmn::KivoEvent* LogEvent(char code, std::uint32_t id) const
    {
        CL::Editor& editor = *main_->GetShowManager()->GetEditor();
        const CL::SongLog* log = editor.GetSongLog(editor.GetSelectedSongNumber());
        return log ? log->Find(static_cast<codes::EventCode>(code), id) : nullptr;
    }

    // A small edit that puts one step into the history, for tests that need something to undo or
    // save. It returns the controller's answer, so callers can verify it.
    bool AddMarker()
    {
        CL::Editor& editor = *main_->GetShowManager()->GetEditor();
        return Edit()->onKivoMakeEvent(
            CL::Marker(3 * kBar, "Bridge", editor.GetSuggestedEventIdAtTick(3 * kBar, codes::kMarker)));
    }

private slots:
    void init()
    {
        // Opens the whole main window with the refusing factory; a fresh one per test keeps
        // history, flags and dialogs apart.
        window_ = std::make_unique<fixture::MainWindowUnderTest>(&factory_);
        main_ = window_->Controller();
        QVERIFY(Edit());
        QVERIFY(main_->GetTimeline());
        // the player's first song change reaches the edit page
        QTRY_COMPARE_WITH_TIMEOUT(Panel()->property("logVersionText").toString(),
                                  QStringLiteral("Log v") + QString::fromStdString(main_->GetPlayer()->GetLogVersion()),
                                  kWaitMs);
        // Both waits keep the event loop running until the first song has arrived. Without them a
        // test could act first and have its rows reset by the late song change.
        QTRY_VERIFY_WITH_TIMEOUT(PanelChild("songListControl")->property("currentIndex").toInt() == 0, kWaitMs);
    }

    void cleanup()
    {
        // Here and not in the test that sets it, because a failing check returns from the test
        // early and the flag would stay on for the next one.
        AttaccaRefusingPlayer::refuse = false;
        // Points into the window, so it is cleared before the window goes.
        main_ = nullptr;
        window_.reset();
    }

    void menu_and_edit_bar_follow_the_history()
    {
        // The rest of the test needs the edit permission, which the window grants at the start.
        QVERIFY(main_->GetAdminPermission());
        QVERIFY(AddMarker());
        QVERIFY(Menu()->property("canUndo").toBool());
        QVERIFY(Menu()->property("canSave").toBool());
        QVERIFY(!Menu()->property("canRedo").toBool());

        // the menu's Undo reaches the edit controller
        QMetaObject::invokeMethod(Menu(), "undo");
        // The menu call runs directly on this thread, so the history has already changed by the
        // next line and no waiting is needed.
        QVERIFY(!main_->GetShowManager()->GetEditor()->CanUndo());
        QVERIFY(Menu()->property("canRedo").toBool());
        QMetaObject::invokeMethod(Menu(), "redo");
        QVERIFY(main_->GetShowManager()->GetEditor()->CanUndo());
    }

    void permission_reaches_bar_panel_and_menu()
    {
        // Gives the menu something to undo and to save; otherwise the entries would be off
        // whatever the permission.
        QVERIFY(AddMarker());
        main_->SetAdminPermission(false);
        QVERIFY(!Menu()->property("canUndo").toBool());
        QVERIFY(!Menu()->property("canSave").toBool());
        QVERIFY(!PanelChild("editBarControl")->property("enabled").toBool());
        // the flags themselves stay: the change log still needs saving
        QVERIFY(main_->GetEditModel()->NeedsSave());

        // Giving the permission back must restore the entries from the kept history and flags,
        // without another edit.
        main_->SetAdminPermission(true);
        QVERIFY(PanelChild("editBarControl")->property("enabled").toBool());
        QVERIFY(Menu()->property("canUndo").toBool());
        QVERIFY(Menu()->property("canSave").toBool());
    }

    // The two lists share one selection: a row picked in one sets the other to -1. The test goes
    // both ways, since each direction is a link of its own.
    void a_picked_event_row_clears_the_marker_list()
    {
        QObject* markers = PanelChild("markerListControl");
        QObject* events = PanelChild("eventListControl");
        markers->setProperty("currentIndex", 1);
        QCOMPARE(markers->property("currentIndex").toInt(), 1);

        events->setProperty("currentIndex", 0);
        QCOMPARE(markers->property("currentIndex").toInt(), -1);
        QCOMPARE(main_->GetEditModel()->GetSelectedEvent(),
                 main_->GetEditModel()->GetChangeLogPanelEvents()[0].get());

        markers->setProperty("currentIndex", 0);
        QCOMPARE(events->property("currentIndex").toInt(), -1);
        QCOMPARE(main_->GetEditModel()->GetSelectedEvent(), main_->GetEditModel()->GetMarkerEvents()[0].get());
    }

    void timeline_selection_shows_the_row()
    {
        QObject* markers = PanelChild("markerListControl");
        QObject* events = PanelChild("eventListControl");
        const auto& panelEvents = main_->GetEditModel()->GetChangeLogPanelEvents();
        QVERIFY(panelEvents.size() >= 2);
        // Counts rows that the event list announces as picked by the user.
        QSignalSpy relayed(Edit(), &EditController::EventItemChangedSignal);

        // an event picked on the timeline: its row, the marker list cleared
        markers->setProperty("currentIndex", 1);
        // A separate copy, so that it can be destroyed right after the signal, as a timeline item
        // may be.
        auto picked = std::make_unique<cmn::KivoEvent>(*panelEvents[1]);
        emit main_->GetTimeline()->EditSelectedSignal(picked.get());
        picked.reset(); // the item may go at once: nothing holds on to it
        QCOMPARE(events->property("currentIndex").toInt(), 1);
        QCOMPARE(markers->property("currentIndex").toInt(), -1);
        // Showing the row for a timeline pick must not be relayed as a new pick, or the selection
        // would travel back to the timeline it came from.
        QCOMPARE(relayed.count(), 0);

        // a marker picked on the timeline: its row, the event list cleared
        const cmn::KivoEvent marker = *main_->GetEditModel()->GetMarkerEvents()[1];
        // Sends the address of a local copy; the expected selection further down is still the
        // model's own marker.
        emit main_->GetTimeline()->EditSelectedSignal(&marker);
        QCOMPARE(markers->property("currentIndex").toInt(), 1);
        QCOMPARE(events->property("currentIndex").toInt(), -1);
        QCOMPARE(main_->GetEditModel()->GetSelectedEvent(), main_->GetEditModel()->GetMarkerEvents()[1].get());
    }

    void a_picked_row_selects_its_item_on_the_timeline()
    {
        QObject* markers = PanelChild("markerListControl");
        QObject* events = PanelChild("eventListControl");
        const auto& panelEvents = main_->GetEditModel()->GetChangeLogPanelEvents();
        const auto& markerEvents = main_->GetEditModel()->GetMarkerEvents();
        QVERIFY(panelEvents.size() >= 2 && markerEvents.size() >= 2);

        events->setProperty("currentIndex", 1);
        std::vector<cmn::KivoEvent> selected = SelectedOnTimeline();
        // Exactly one item, so whatever was selected before has been released.
        QCOMPARE(selected.size(), std::size_t(1));
        QCOMPARE(selected[0].code(), panelEvents[1]->code());
        QCOMPARE(selected[0].abs_time(), panelEvents[1]->abs_time());

        // a marker row selects its marker alone among the markers
        markers->setProperty("currentIndex", 1);
        // Counts among the markers only, because SelectedOnTimeline mixes them with the regions.
        int selectedMarkers = 0;
        for (const auto& marker : main_->GetTimeline()->Markers()) {
            if (!marker->IsSelected())
                continue;
            ++selectedMarkers;
            QCOMPARE(marker->GetEvent()->abs_time(), markerEvents[1]->abs_time());
        }
        QCOMPARE(selectedMarkers, 1);
    }

    // Start and end are where the drag left the region, possibly outside the song; the want
    // columns hold what must be stored. A region moved whole keeps its length, while a dragged
    // edge is cut off at the song's limit.
    void a_dragged_region_moves_inside_its_song_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("adjustLeft");
        QTest::addColumn<bool>("adjustRight");
        QTest::addColumn<int>("wantStart");
        QTest::addColumn<int>("wantEnd");

        // 12 * 1920 + 4 * 1440 = 28800 ticks.
        const int length = int(12 * kBar + 4 * 1440); // the first song
        QTest::newRow("moved whole") << int(2 * kBar) << int(3 * kBar) << false << false << int(2 * kBar)
                                     << int(3 * kBar);
        // Dropped at 28700 to 30620, 1820 ticks too far. Both ends shift back, to 26880 and 28800,
        // so the region is still one bar long.
        QTest::newRow("moved past the end") << length - 100 << length + int(kBar) - 100 << false << false
                                            << length - int(kBar) << length;
        // Dropped at -500 to 1420 and pushed right as a whole, to 0 and 1920.
        QTest::newRow("moved before the start") << -500 << int(kBar) - 500 << false << false << 0 << int(kBar);
        // Only the left edge moves here: -500 becomes 0 and the end stays at 9600, so the region
        // gets longer and is not shifted.
        QTest::newRow("left edge before the start") << -500 << int(5 * kBar) << true << false << 0
                                                    << int(5 * kBar);
        // The end at 29799 is cut to 28800, and the start stays at 7680.
        QTest::newRow("right edge past the end") << int(4 * kBar) << length + 999 << false << true
                                                 << int(4 * kBar) << length;
    }

    void a_dragged_region_moves_inside_its_song()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, adjustLeft);
        QFETCH(bool, adjustRight);
        QFETCH(int, wantStart);
        QFETCH(int, wantEnd);

        const cmn::KivoEvent* vamp = PanelEvent(codes::kVamp);
        QVERIFY(vamp);
        // A clean start, so that the flag checked at the end comes from the drag.
        QVERIFY(!main_->GetEditModel()->NeedsSave());
        // The vamp pointer belongs to the list that this edit rebuilds, so it is not used after
        // the signal; the moved event is fetched again.
        emit main_->GetTimeline()->EditDraggedSignal(vamp, start, end, adjustLeft, adjustRight);

        // the change log, the lists and the timeline all show the move
        const cmn::KivoEvent* moved = PanelEvent(codes::kVamp);
        QVERIFY(moved);
        QCOMPARE(int(moved->start()), wantStart);
        QCOMPARE(int(moved->end()), wantEnd);
        QVERIFY(main_->GetEditModel()->NeedsSave());
        QVERIFY(main_->GetShowManager()->GetEditor()->CanUndo());
        // Looks for a region whose event carries both new ends. This checks the event behind the
        // item, not where it is drawn.
        bool onTimeline = false;
        for (const auto& region : main_->GetTimeline()->Regions())
            onTimeline = onTimeline || (region->GetEvent() && region->GetEvent()->code() == codes::kVamp &&
                                        int(region->GetEvent()->start()) == wantStart &&
                                        int(region->GetEvent()->end()) == wantEnd);
        QVERIFY(onTimeline);
    }

    void a_refused_drag_keeps_the_log_and_flags()
    {
        // an item whose event the log no longer holds
        const CL::Vamp stale(10 * kBar, 11 * kBar, 99, 2);
        // Taken before the drag, so the check below shows that the refusal neither added nor lost
        // a region.
        const std::size_t regions = main_->GetTimeline()->Regions().size();
        emit main_->GetTimeline()->EditDraggedSignal(&stale, int(2 * kBar), int(3 * kBar), false, false);
        QCOMPARE(DialogTitle(), QStringLiteral("Edit Failed"));
        QVERIFY(!main_->GetEditModel()->NeedsSave());
        QVERIFY(!main_->GetShowManager()->GetEditor()->CanUndo());
        QCOMPARE(main_->GetTimeline()->Regions().size(), regions);
        // The demo's own vamp still starts at 4 * 1920 = 7680, so the drag was not applied to it
        // in place of the unknown one.
        QCOMPARE(int(PanelEvent(codes::kVamp)->start()), int(4 * kBar));
    }

    void a_caesura_dragged_onto_another_stays_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("refused");
        // The caesuras lie on bars 3 and 5.
        QTest::newRow("onto the other") << int(2 * kBar) << true;
        // A quarter further on, tick 4320: being close is allowed, only the same tick is refused.
        QTest::newRow("next to the other") << int(2 * kBar + 480) << false;
    }

    void a_caesura_dragged_onto_another_stays()
    {
        QFETCH(int, target);
        QFETCH(bool, refused);
        CL::Editor& editor = *main_->GetShowManager()->GetEditor();
        QVERIFY(Edit()->onKivoMakeEvent(
            CL::Caesura(2 * kBar, editor.GetSuggestedEventIdAtTick(2 * kBar, codes::kCaesura), 0)));
        // Kept as an object because its id is needed twice more: for the drag signal and to find
        // the caesura in the log afterwards.
        const CL::Caesura dragged(4 * kBar, editor.GetSuggestedEventIdAtTick(4 * kBar, codes::kCaesura), 0);
        QVERIFY(Edit()->onKivoMakeEvent(dragged));

        // A caesura is a point, so start and end are the same tick.
        emit main_->GetTimeline()->EditDraggedSignal(&dragged, target, target, false, false);

        const CL::SongLog& log = *editor.GetSongLog("1");
        // Looked up by id, so it is the dragged caesura and not its neighbour: 7680 when refused,
        // 4320 when moved.
        QCOMPARE(int(log.Find(codes::kCaesura, dragged.EventId())->start()), refused ? int(4 * kBar) : target);
        // Two in either case: a drag onto the other one must not merge or drop any.
        QCOMPARE(log.GetCaesuras().size(), std::size_t(2));
        if (refused) {
            QCOMPARE(DialogTitle(), QStringLiteral("Edit Failed"));
            const QString text = main_->GetMessageDialogs().Current()->GetQmlObject()->property("text").toString();
            QVERIFY2(text.contains(QStringLiteral("There is already a caesura at this position.")), qPrintable(text));
        } else {
            // Only this title is ruled out, because another dialog, such as the start notice, may
            // still be open.
            QVERIFY(DialogTitle() != QStringLiteral("Edit Failed"));
        }
    }

    void a_tempo_scale_dragged_onto_another_is_refused_data()
    {
        QTest::addColumn<bool>("rightEdge");
        QTest::addColumn<int>("bars");
        QTest::addColumn<bool>("refused");
        // The demo's scale lies over bars 11 and 12, from 11.1 to 13.1; the
        // one dragged lies over bars 9 and 10.
        QTest::newRow("moved a bar right, onto it") << false << 1 << true;
        // In ticks the demo's scale covers 19200 to 23040 and the dragged one 15360 to 19200. They
        // touch without overlapping, so the set-up is accepted, but either move to the right by a
        // bar reaches 21120 and overlaps.
        QTest::newRow("right edge a bar out, onto it") << true << 1 << true;
        // Goes to 13440 to 17280, clear of the demo's scale; it shows that the drag itself works
        // and that only the overlap is refused.
        QTest::newRow("moved a bar left, away from it") << false << -1 << false;
    }

    // As the tempo tool refuses a range over another scale, with its message;
    // the region goes back where it was.
    void a_tempo_scale_dragged_onto_another_is_refused()
    {
        QFETCH(bool, rightEdge);
        QFETCH(int, bars);
        QFETCH(bool, refused);
        // Has to come first: the modal notice would keep the mouse events from the main window.
        CloseStartNotice();
        QQuickWindow* window = MainWindow();
        // wide enough to show both scales
        window->resize(1366, 768);
        QVERIFY(QTest::qWaitForWindowExposed(window, kWaitMs));
        CL::Editor& editor = *main_->GetShowManager()->GetEditor();
        // Remembered, since kind and id are how this scale is told apart from the demo's own, on
        // the timeline and in the log.
        const std::uint32_t id = editor.GetSuggestedEventIdAtTick(8 * kBar, codes::kTempoScale);
        QVERIFY(Edit()->onKivoMakeEvent(CL::TempoScale(8 * kBar, 10 * kBar, id, 2.0)));

        const kivo::qt::TimelineEntry* entry = RegionOf(codes::kTempoScale, id);
        QVERIFY(entry);
        QQuickItem* region = fixture::HoverEntry(window, *main_->GetTimeline(), *entry);
        QVERIFY(region);
        // The item must have its size before the grip is worked out. It must also be wide enough
        // for the middle and the right edge to be different places to press.
        QTRY_VERIFY_WITH_TIMEOUT(region->isVisible() && region->width() > 4, kWaitMs);
        // Where the region is drawn before the drag, to compare with after a refusal.
        const QPoint before = fixture::EntryPoint(*main_->GetTimeline(), *entry);
        // The press point decides the kind of drag: 1.5 pixels inside the right edge moves that
        // edge, the middle moves the whole region.
        const QPointF grip = rightEdge ? QPointF(region->width() - 1.5, region->height() / 2)
                                       : QPointF(region->width() / 2, region->height() / 2);
        // Mouse events take window coordinates, while the grip is relative to the region.
        const QPoint from = region->mapToScene(grip).toPoint();
        // A press outside the window would hit nothing, and the row that expects no error would
        // then fail with a misleading message.
        QVERIFY(QRect(QPoint(0, 0), window->size()).contains(from));
        // The timeline draws 25 ticks per pixel at a view scale of 1, so a bar is 1920 / 25 = 76.8
        // pixels, rounded to 77. A negative bar count drags to the left.
        const int dx = qRound(bars * (kBar / 25.0) * region->property("viewScale").toDouble());
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        // Ten moves, as a hand would make them; the last lands on the full distance, the point
        // where the button is released.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window, from + QPoint(dx * step / 10, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(dx, 0));

        const cmn::KivoEvent* scale = LogEvent(codes::kTempoScale, id);
        // Refused or not, the scale must still be in the log under its id.
        QVERIFY(scale);
        if (refused) {
            QCOMPARE(DialogTitle(), QStringLiteral("Edit Failed"));
            QCOMPARE(DialogText(), QStringLiteral("Overlaps the tempo scale 11.1 to 13.1; scales cannot overlap."));
            // The log must hold the old range exactly, 15360 to 19200.
            QCOMPARE(scale->start(), 8 * kBar);
            QCOMPARE(scale->end(), 10 * kBar);
            // drawn where it was, not where the drag left it
            entry = RegionOf(codes::kTempoScale, id);
            QVERIFY(entry);
            // The entry was looked up again, as the old pointer may not survive the refresh, and
            // it has to be drawn at the point noted before the drag.
            QCOMPARE(fixture::EntryPoint(*main_->GetTimeline(), *entry), before);
        } else {
            QVERIFY(DialogTitle() != QStringLiteral("Edit Failed"));
            QCOMPARE(scale->start(), (8 + bars) * kBar);
            QCOMPARE(scale->end(), (10 + bars) * kBar);
        }
    }

    // This change goes to the player and not through an edit of the log's events, yet it has to
    // set the save flag all the same.
    void attacca_change_needs_saving()
    {
        const std::uint8_t before = main_->GetPlayer()->GetAttacca("1");
        QMetaObject::invokeMethod(PanelChild("songListControl"), "attaccaStateChanged", Q_ARG(QString, "1"));
        // Only asks for a different state, so the test does not depend on which one follows which.
        QVERIFY(main_->GetPlayer()->GetAttacca("1") != before);
        QVERIFY(main_->GetEditModel()->NeedsSave());
    }

    void refused_attacca_change_keeps_the_shown_state()
    {
        QObject* songList = PanelChild("songListControl");
        const auto* model = songList->property("model").value<QAbstractItemModel*>();
        QVERIFY(model && model->rowCount() > 0);
        // What the song list shows for the first song, read from the model role that holds the
        // attacca state.
        const QVariant shownBefore = model->data(model->index(0, 0), Qt::UserRole + 2);
        const std::uint8_t before = main_->GetPlayer()->GetAttacca("1");
        // Switched on only after the states before have been read; from here the player throws on
        // an attacca change.
        AttaccaRefusingPlayer::refuse = true;

        QMetaObject::invokeMethod(songList, "attaccaStateChanged", Q_ARG(QString, "1"));

        QCOMPARE(DialogTitle(), QStringLiteral("Edit Failed"));
        // The player's own state, to tell a real refusal from a row that merely was not updated.
        QCOMPARE(main_->GetPlayer()->GetAttacca("1"), before);
        // the row shows the state the player kept, and nothing needs saving
        QCOMPARE(model->data(model->index(0, 0), Qt::UserRole + 2), shownBefore);
        QVERIFY(!main_->GetEditModel()->NeedsSave());
    }

    void play_position_marks_the_passed_marker()
    {
        const int second = static_cast<int>(main_->GetEditModel()->GetMarkerEvents()[1]->abs_time());
        // Ten ticks past the second marker, so that one is the last passed: index 1. The position
        // is handed to the main controller directly, without playing.
        main_->DispatchPlayerEvent(notify::PlayerEventKind::Marker, second + 10, QString());
        QCOMPARE(PanelChild("markerListControl")->property("passedIndex").toInt(), 1);
        // Going back to the start has to lower the index as well, to the first marker.
        main_->DispatchPlayerEvent(notify::PlayerEventKind::Marker, 0, QString());
        QCOMPARE(PanelChild("markerListControl")->property("passedIndex").toInt(), 0);
    }

    void show_reload_rebuilds_the_edit_page()
    {
        QVERIFY(AddMarker());
        // A QPointer turns null when its object is deleted, which is how the test knows that the
        // old controller is really gone.
        QPointer<EditController> before = Edit();
        main_->LoadCurrentShow_();
        QVERIFY(!before);
        QVERIFY(Edit());
        // a new edit model: nothing to save, and the menu reaches the new
        // controller
        QVERIFY(!main_->GetEditModel()->NeedsSave());
        // The reloaded show announces its song again; the next edit waits until the list has its
        // row.
        QTRY_VERIFY_WITH_TIMEOUT(PanelChild("songListControl")->property("currentIndex").toInt() == 0, kWaitMs);
        QVERIFY(AddMarker());
        // The menu now has to follow the new controller. If it were still tied to the old one, the
        // undo below would leave the new history untouched.
        QVERIFY(Menu()->property("canUndo").toBool());
        QMetaObject::invokeMethod(Menu(), "undo");
        QVERIFY(!main_->GetShowManager()->GetEditor()->CanUndo());
    }

    void edit_failure_reaches_the_message_dialog()
    {
        CL::Editor& editor = *main_->GetShowManager()->GetEditor();
        // A repeat with zero plays is refused by the editor; the failure has to travel from the
        // edit controller to the main window's dialog.
        QVERIFY(!Edit()->onKivoMakeEvent(
            CL::Repeat(2 * kBar, 3 * kBar, editor.GetSuggestedEventIdAtTick(2 * kBar, codes::kRepeat), 0)));
        const auto* dialog = main_->GetMessageDialogs().Current();
        QVERIFY(dialog && dialog->GetQmlObject());
        QCOMPARE(dialog->GetQmlObject()->property("title").toString(), QStringLiteral("Edit Failed"));
    }
};

// The moc include comes after this, since the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestEditPageWiring)
#include "tst_edit_page_wiring.moc"
