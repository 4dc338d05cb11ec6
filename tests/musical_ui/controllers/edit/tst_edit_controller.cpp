/*
 * Exercises an edit controller joined to a real player, show manager, edit model and timeline, on
 * a small QML window that holds only the timeline and edit panels. Before each test a fresh demo
 * show, player, model and window are built; the test then calls MakeEditPage, which adds the two
 * controllers and announces the current song. From there it acts through controller calls, signals
 * or QML properties, and reads the outcome from the model's flags and selection, the editor's
 * history, the list signals and the buttons. No main controller is present, so tests pass on song
 * changes themselves.
 */
#include "main_window_fixture.h"

#include "edit_controller.h"
#include "edit_model.h"
#include "event_list_controller.h"
#include "marker_list_controller.h"
#include "marker_list_selection.h"
#include "qml_engine_setup.h"
#include "show_manager.h"
#include "song_list_controller.h"
#include "timeline_controller.h"
#include "timeline_edit_controller.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/editor.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/interface.h"

#include <QAbstractItemModel>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <string>
#include <vector>

// Links the static QML plugins into the test; without them the module import in kWindow would not
// resolve.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::EditController;
using kivo::qt::EditModel;
using kivo::qt::TimelineController;

namespace {

// Whatever a list model announces when its rows are refreshed: rows
// changed, rows in or out, or a reset.
struct Refreshes
{
    // The spies record from here on, so construct this after the set-up edits and right before the
    // call under test, or the set-up's own refreshes are counted too.
    explicit Refreshes(QAbstractItemModel* model)
        : resets(model, &QAbstractItemModel::modelReset)
        , changes(model, &QAbstractItemModel::dataChanged)
        , insertions(model, &QAbstractItemModel::rowsInserted)
        , removals(model, &QAbstractItemModel::rowsRemoved)
    {
    }
    // Counts signals, not rows: one insertion of five rows adds 1. The tests therefore only ask
    // whether the sum is zero.
    int count() const { return resets.count() + changes.count() + insertions.count() + removals.count(); }

    QSignalSpy resets;
    QSignalSpy changes;
    QSignalSpy insertions;
    QSignalSpy removals;
};

// The two aliases are how C++ reaches the panels: MakeEditPage reads timelineControl and Panel
// reads editPanelControl by name, so a rename here must be made there as well.
const char* const kWindow = R"(
import QtQuick
import com.velmoraworks.musical_ui
Window {
    width: 1366; height: 700; visible: true
    property alias timelineControl: timelinePanel.timelineControl
    property alias editPanelControl: editPanel
    Column {
        anchors.fill: parent
        TimeLineEditPanel { id: timelinePanel; width: parent.width }
        EditPanel { id: editPanel; width: parent.width; height: 460 }
    }
}
)";

// Ticks in a 4/4 bar, 480 to the quarter. Positions count from tick 0, so 3 * kBar = 5760 is the
// start of bar 4.
constexpr std::uint32_t kBar = 1920;

// The undo and redo entries need the history that AddThroughController prepares, and the delete
// needs a selection made by the test. The last three call RefreshAfterEdit directly and leave the
// change log as it is.
enum class Operation {
    AddMarker,
    AddVamp,
    AddClick,
    UndoAddedMarker,
    UndoAddedClick,
    RedoAddedVamp,
    DeleteSelectedVamp,
    RefreshWithoutHistory,
    ReloadMarkersOnly,
    RefreshClickCodes,
};

// What one operation rebuilt.
struct Rebuilt
{
    bool barsBeats = false;
    bool events = false;
    bool markers = false;
};

// Takes the id from the editor, so pass the same tick and kind as the event being built.
std::uint32_t NewId(CL::Editor& editor, std::uint32_t tick, int code)
{
    return editor.GetSuggestedEventIdAtTick(tick, code);
}

} // namespace

// Lets Operation travel through QTest::addColumn and QFETCH. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class TestEditController : public QObject
{
    Q_OBJECT

private:
    // One engine serves the whole run, which is why its import path is set once in initTestCase.
    // As the first member it is also destroyed last.
    QQmlEngine engine_;
    // Holds the show on disk that player_ was opened on, so it is released after the player.
    std::unique_ptr<fixture::UserFolder> folder_;
    std::shared_ptr<Interface> player_;
    std::shared_ptr<kivo::ShowManager> show_;
    std::shared_ptr<EditModel> model_;
    // The timeline controller gets the address of this member, so it must outlive the controllers;
    // MakeEditPage sets its edit field before either one is built.
    Permissions permissions_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<TimelineController> timeline_;
    // Null until a test calls MakeEditPage; init does not create the controllers, because each
    // test chooses its own permission.
    std::unique_ptr<EditController> edit_;

    QObject* Panel() const { return window_->property("editPanelControl").value<QObject*>(); }
    // Reads an object-valued property of the edit panel. A name the panel does not have yields
    // null.
    QObject* PanelChild(const char* property) const { return Panel()->property(property).value<QObject*>(); }
    CL::Editor& Editor() const { return *show_->GetEditor(); }
    QAbstractItemModel* EventModel() const
    {
        return PanelChild("eventListControl")->property("model").value<QAbstractItemModel*>();
    }
    QAbstractItemModel* MarkerModel() const
    {
        return PanelChild("markerListControl")->property("model").value<QAbstractItemModel*>();
    }
    // Finds the button by its QML objectName. A button that is not found reads as disabled, so a
    // negative check means most where the same name was also seen enabled. QQuickItem::isEnabled
    // takes the parents into account, so a disabled bar disables its buttons too.
    bool BarEnabled(const char* name) const
    {
        auto* button = PanelChild("editBarControl")->findChild<QQuickItem*>(name);
        return button && button->isEnabled();
    }
    // Row of the first change-log event of that kind, or -1 when the log holds none. Callers check
    // for -1 before they cast the row to an unsigned index.
    int PanelIndexOf(char code) const
    {
        const auto& events = model_->GetChangeLogPanelEvents();
        for (std::size_t row = 0; row < events.size(); ++row)
            if (events[row]->code() == static_cast<codes::EventCode>(code))
                return static_cast<int>(row);
        return -1;
    }

    // Builds the two controllers in the order their dependencies demand: the edit controller takes
    // a reference to the timeline, so the timeline comes first and must live longer.
    void MakeEditPage(bool admin)
    {
        // Set before the constructors run, so both controllers see the wanted permission from the
        // start.
        permissions_.edit = admin;
        timeline_ = std::make_unique<TimelineController>(window_->property("timelineControl").value<QObject*>(),
                                                         &engine_, player_, show_, model_, false, &permissions_,
                                                         false);
        edit_ = std::make_unique<EditController>(&engine_, show_, model_, player_, Panel(), *timeline_,
                                                 permissions_, false);
        // Nobody relays the player's song to the controllers in this set-up, so it is announced
        // here, to the timeline before the edit controller.
        timeline_->OnSongLoaded(player_->GetCurrentSongNumber());
        edit_->OnSongLoaded(player_->GetCurrentSongNumber());
    }

    // Sums all four collections, so an added or removed event shows up whichever of them the
    // timeline files it under. The result is a signed int because the caller subtracts two of
    // these and may get -1.
    int TimelineItems() const
    {
        return int(timeline_->Regions().size() + timeline_->Caesuras().size() + timeline_->Markers().size() +
                   timeline_->Glyphs().size());
    }

    // Gives the undo and redo operations something to work on; for the others it does nothing. It
    // must run before the flags are cleared and the spies attached. A failing QVERIFY leaves only
    // this helper: the test is marked failed, but its caller carries on.
    void AddThroughController(Operation operation)
    {
        CL::Editor& editor = Editor();
        switch (operation) {
        case Operation::UndoAddedMarker:
            QVERIFY(edit_->onKivoMakeEvent(CL::Marker(3 * kBar, "Bridge", NewId(editor, 3 * kBar, codes::kMarker))));
            break;
        case Operation::UndoAddedClick:
            QVERIFY(edit_->onKivoMakeEvent(CL::Click(kBar, 2 * kBar, NewId(editor, kBar, codes::kClick), 2)));
            break;
        case Operation::RedoAddedVamp:
            QVERIFY(edit_->onKivoMakeEvent(CL::Vamp(2 * kBar, 3 * kBar, NewId(editor, 2 * kBar, codes::kVamp), 1)));
            // Taken back at once, so that the vamp is waiting on the redo side when Run asks for
            // it.
            edit_->UndoRequested();
            break;
        default:
            break;
        }
    }

    // Makes only the call being measured. What it depends on, earlier edits or a selection, has to
    // be in place already, since the spies are listening by now.
    void Run(Operation operation)
    {
        CL::Editor& editor = Editor();
        switch (operation) {
        case Operation::AddMarker:
            QVERIFY(edit_->onKivoMakeEvent(CL::Marker(3 * kBar, "Bridge", NewId(editor, 3 * kBar, codes::kMarker))));
            break;
        case Operation::AddVamp:
            QVERIFY(edit_->onKivoMakeEvent(CL::Vamp(2 * kBar, 3 * kBar, NewId(editor, 2 * kBar, codes::kVamp), 1)));
            break;
        case Operation::AddClick:
            QVERIFY(edit_->onKivoMakeEvent(CL::Click(kBar, 2 * kBar, NewId(editor, kBar, codes::kClick), 2)));
            break;
        case Operation::UndoAddedMarker:
        case Operation::UndoAddedClick:
            // Both undo entries share this call; they differ in the event AddThroughController
            // added, and so in what is expected to be rebuilt.
            edit_->UndoRequested();
            break;
        case Operation::RedoAddedVamp:
            edit_->RedoRequested();
            break;
        case Operation::DeleteSelectedVamp:
            edit_->DeleteRequested();
            break;
        case Operation::RefreshWithoutHistory:
            // An empty set of codes stands for everything: the data expects beats, events and
            // markers all rebuilt, with the save and upload flags left clear.
            edit_->RefreshAfterEdit({}, false);
            break;
        case Operation::ReloadMarkersOnly:
            // With true as the second argument the flags are expected to stay clear; compare the
            // click case below, which passes false with a code and expects them set.
            edit_->RefreshAfterEdit({codes::kMarker}, true);
            break;
        case Operation::RefreshClickCodes:
            edit_->RefreshAfterEdit({codes::kClick}, false);
            break;
        }
    }

private slots:
    void initTestCase()
    {
        kivo::qt::AddModuleImportPath(engine_);
    }

    // Builds from the bottom up: the folder for the player, the player for the show manager, the
    // manager for the model. The window comes last, and the controllers wait for MakeEditPage. If
    // a check fails here, Qt Test skips the test function.
    void init()
    {
        folder_ = std::make_unique<fixture::UserFolder>();
        folder_->InstallDemoShow();
        fixture::QuietPlayerFactory factory;
        // The player is shared from here on by the show manager, the controllers and the tests;
        // the factory itself is local and gone after init.
        player_ = std::shared_ptr<Interface>(factory.CreatePlayer(folder_->ShowFolder(), nullptr));
        show_ = std::make_shared<kivo::ShowManager>(player_);
        model_ = std::make_shared<EditModel>(show_, false);
        // Gives the tests a known starting point for the upload flag.
        model_->SetNeedsUpload(false);

        QQmlComponent component(&engine_);
        // The window is compiled from the string above; the URL only gives it a base address and a
        // name in error messages.
        component.setData(kWindow, QUrl("qrc:/test/edit_page_window.qml"));
        // create() returns null when the QML does not compile, and the cast passes that on, so the
        // next check can print the component's error.
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window_, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // Runs after failed tests too, so nothing registered or built by one test is left for the
    // next.
    void cleanup()
    {
        // The callbacks capture local variables of the test function by reference, and those are
        // gone by now. They are removed first, so that no notice sent during the teardown can
        // write to them.
        notify::CallbackDispatcher::RemoveCallbacksForTarget(this);
        // The edit controller goes before the timeline it holds.
        edit_.reset();
        timeline_.reset();
        // The window follows the controllers, since both were given QML objects that belong to it.
        window_.reset();
        model_.reset();
        // The player is shut down while the show manager still exists; the shared references are
        // dropped only after that.
        if (show_)
            show_->ShutdownPlayer();
        show_.reset();
        player_.reset();
        // Last, once the player that was opened on this folder has been let go.
        folder_.reset();
    }

    // Each row names what the operation must rebuild and, by being false, what it must leave
    // alone. The column marked stands for three things at once: the save flag, the upload flag and
    // the third argument of UpdateUndoRedoState.
    void refresh_rebuilds_what_the_codes_touch_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<bool>("barsBeats");
        QTest::addColumn<bool>("events");
        QTest::addColumn<bool>("markers");
        QTest::addColumn<bool>("marked");
        // what the timeline gains in event items
        QTest::addColumn<int>("items");

        // A marker touches the marker list only; the change-log list has to stay quiet.
        QTest::newRow("add marker") << Operation::AddMarker << false << false << true << true << 1;
        QTest::newRow("add vamp") << Operation::AddVamp << false << true << false << true << 1;
        // A click changes the beats, so the bars-and-beats sequence is replaced as well; the vamp
        // in the row above leaves that sequence alone.
        QTest::newRow("add click") << Operation::AddClick << true << true << false << true << 1;
        QTest::newRow("undo marker") << Operation::UndoAddedMarker << false << false << true << true << -1;
        // Undo rebuilds the same parts as the add did, and the item count goes down by one. It
        // still marks the log as changed.
        QTest::newRow("undo click") << Operation::UndoAddedClick << true << true << false << true << -1;
        QTest::newRow("redo vamp") << Operation::RedoAddedVamp << false << true << false << true << 1;
        QTest::newRow("delete vamp") << Operation::DeleteSelectedVamp << false << true << false << true << -1;
        // nothing in the history: everything rebuilt, nothing newly changed
        QTest::newRow("refresh, no history") << Operation::RefreshWithoutHistory << true << true << true << false << 0;
        QTest::newRow("reload, marker code") << Operation::ReloadMarkersOnly << false << false << true << false << 0;
        QTest::newRow("refresh, click code") << Operation::RefreshClickCodes << true << true << false << true << 0;
    }

    // Order matters here: page, prepared history, selection, cleared flags, then spies, then the
    // single operation. Moving a spy or a flag reset further up would let the set-up satisfy the
    // checks.
    void refresh_rebuilds_what_the_codes_touch()
    {
        QFETCH(Operation, operation);
        QFETCH(bool, barsBeats);
        QFETCH(bool, events);
        QFETCH(bool, markers);
        QFETCH(bool, marked);
        QFETCH(int, items);

        MakeEditPage(true);
        AddThroughController(operation);
        if (operation == Operation::DeleteSelectedVamp) {
            // DeleteRequested works on the selected event, so the first vamp of the demo log is
            // selected in the model, using the model's own pointer.
            const int row = PanelIndexOf('@');
            QVERIFY(row >= 0);
            model_->SelectEvent(model_->GetChangeLogPanelEvents()[static_cast<std::size_t>(row)].get());
            QVERIFY(model_->GetSelectedEvent());
        }
        // The prepared edits have set these flags already; without the reset the rows that expect
        // marked could pass without the operation doing anything.
        model_->SetNeedsSave(false);
        model_->SetNeedsUpload(false);

        // Held, so a rebuilt sequence cannot take the old one's address.
        const auto barsBefore = model_->GetBarsBeats();
        Refreshes eventRefreshes(EventModel());
        Refreshes markerRefreshes(MarkerModel());
        QSignalSpy buttons(edit_.get(), &EditController::UpdateUndoRedoState);
        QSignalSpy errors(edit_.get(), &EditController::error);

        const int itemsBefore = TimelineItems();
        Run(operation);

        QCOMPARE(errors.count(), 0);
        // A signed difference: adding a click gives 1, undoing it gives -1, and a plain refresh 0.
        QCOMPARE(TimelineItems() - itemsBefore, items);
        QCOMPARE(model_->GetBarsBeats() != barsBefore, barsBeats);
        QCOMPARE(eventRefreshes.count() > 0, events);
        QCOMPARE(markerRefreshes.count() > 0, markers);
        QCOMPARE(model_->NeedsSave(), marked);
        QCOMPARE(model_->NeedsUpload(), marked);
        // This counts for the delete row, the one that selected something: the deleted event must
        // not stay selected.
        QVERIFY(!model_->GetSelectedEvent());
        // the edit bar and the menu hear of it every time
        QVERIFY(buttons.count() >= 1);
        // Looks at the last emission because an operation may send several, and the final one
        // decides what the bar and the menu show.
        QCOMPARE(buttons.last().at(2).toBool(), marked);
    }

    // The three states a log can be in before the refused edit. Starting from false as well as
    // true shows that a refusal neither sets the flags nor clears them.
    void refused_add_reports_and_keeps_the_flags_data()
    {
        QTest::addColumn<bool>("needsSave");
        QTest::addColumn<bool>("needsUpload");
        QTest::newRow("unchanged log") << false << false;
        QTest::newRow("saved, not shared") << false << true;
        QTest::newRow("unsaved") << true << true;
    }

    void refused_add_reports_and_keeps_the_flags()
    {
        QFETCH(bool, needsSave);
        QFETCH(bool, needsUpload);
        MakeEditPage(true);
        // Set after the page is built, so that nothing done while building it can change the
        // starting state.
        model_->SetNeedsSave(needsSave);
        model_->SetNeedsUpload(needsUpload);
        const std::size_t eventsBefore = model_->GetChangeLogPanelEvents().size();
        QSignalSpy errors(edit_.get(), &EditController::error);
        Refreshes eventRefreshes(EventModel());
        Refreshes markerRefreshes(MarkerModel());

        // a repeat must play at least once
        QVERIFY(!edit_->onKivoMakeEvent(CL::Repeat(2 * kBar, 3 * kBar, NewId(Editor(), 2 * kBar, codes::kRepeat), 0)));

        // The error signal carries the message first and the title second, both as std::string,
        // hence value<std::string>() and not toString().
        QCOMPARE(errors.count(), 1);
        const std::string message = errors.at(0).at(0).value<std::string>();
        // rfind with position 0 is a starts-with test. The size check after it demands that a
        // reason follows the fixed sentence.
        QVERIFY2(message.rfind("The edit could not be made on this song. ", 0) == 0, message.c_str());
        QVERIFY(message.size() > std::string("The edit could not be made on this song. ").size());
        QCOMPARE(errors.at(0).at(1).value<std::string>(), std::string("Edit Failed"));
        QCOMPARE(model_->NeedsSave(), needsSave);
        QCOMPARE(model_->NeedsUpload(), needsUpload);
        QCOMPARE(model_->GetChangeLogPanelEvents().size(), eventsBefore);
        // the lists are rebuilt all the same
        QVERIFY(eventRefreshes.count() > 0);
        QVERIFY(markerRefreshes.count() > 0);
        // A refused edit leaves no step behind that the user could undo.
        QVERIFY(!Editor().CanUndo());
    }

    void refused_move_reports_edit_failed()
    {
        MakeEditPage(true);
        const int row = PanelIndexOf('@');
        QVERIFY(row >= 0);
        // A copy, not a reference: the refused calls below may rebuild the panel's events, and the
        // same vamp is still needed for the third call.
        const cmn::KivoEvent vamp = *model_->GetChangeLogPanelEvents()[static_cast<std::size_t>(row)];
        QSignalSpy errors(edit_.get(), &EditController::error);

        QVERIFY(!edit_->onKivoMoveEvent(vamp, 3 * kBar, 2 * kBar)); // end before start
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.at(0).at(0).value<std::string>().rfind("The edit could not be completed because: ", 0) == 0);
        QCOMPARE(errors.at(0).at(1).value<std::string>(), std::string("Edit Failed"));

        // The same reversed range through the other entry point, which reports with a different
        // opening sentence but the same title.
        QVERIFY(!edit_->onKivoEditEventStartEndValues(vamp, 3 * kBar, 2 * kBar));
        QCOMPARE(errors.count(), 2);
        QVERIFY(errors.at(1).at(0).value<std::string>().rfind(
                    "A change to the start or end time could not be completed: ", 0) == 0);

        // Ticks 3840 to 5760, the same two numbers in the right order, are accepted. So it was the
        // range that was refused, not the event.
        QVERIFY(edit_->onKivoMoveEvent(vamp, 2 * kBar, 3 * kBar));
        QVERIFY(Editor().CanUndo());
    }

    // Apart from pausing the player, requests without history must be silent: no rebuilt lists, no
    // button update, no error, no selection notice.
    void undo_with_nothing_to_undo_only_pauses()
    {
        MakeEditPage(true);
        // Playback is started so that the pause can be observed at the end.
        player_->Play();
        QVERIFY(player_->GetIsPlaying());
        int selectionNotices = 0;
        notify::CallbackDispatcher::AddCallback(this, EditModel::kSelectionNotification,
                                                [&selectionNotices](void*) { ++selectionNotices; });
        Refreshes eventRefreshes(EventModel());
        Refreshes markerRefreshes(MarkerModel());
        QSignalSpy buttons(edit_.get(), &EditController::UpdateUndoRedoState);
        QSignalSpy errors(edit_.get(), &EditController::error);
        const auto barsBefore = model_->GetBarsBeats();

        edit_->UndoRequested();
        edit_->RedoRequested();

        QVERIFY(player_->GetIsPaused());
        QCOMPARE(eventRefreshes.count(), 0);
        QCOMPARE(markerRefreshes.count(), 0);
        QCOMPARE(buttons.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(selectionNotices, 0);
        // The same sequence object as before, so no rebuild took place.
        QCOMPARE(model_->GetBarsBeats(), barsBefore);
        QVERIFY(!model_->NeedsSave());
    }

    // Relies on a freshly built page having no selection.
    void delete_with_nothing_selected_does_nothing()
    {
        MakeEditPage(true);
        Refreshes eventRefreshes(EventModel());
        QSignalSpy buttons(edit_.get(), &EditController::UpdateUndoRedoState);
        const std::size_t before = model_->GetChangeLogPanelEvents().size();
        edit_->DeleteRequested();
        QCOMPARE(eventRefreshes.count(), 0);
        QCOMPARE(buttons.count(), 0);
        QCOMPARE(model_->GetChangeLogPanelEvents().size(), before);
        QVERIFY(!model_->NeedsSave());
    }

    void marker_row_click_selects_through_the_nested_lock()
    {
        MakeEditPage(true);
        // The test picks row 1, so the demo song needs at least two markers.
        QVERIFY(model_->GetMarkerEvents().size() >= 2);
        const std::uint32_t tick = model_->GetMarkerEvents()[1]->abs_time();
        std::vector<int> panelRows;
        notify::CallbackDispatcher::AddCallback(this, kivo::qt::MarkerListController::kSelectedNotification,
                                                [&panelRows](void* row) { panelRows.push_back(*static_cast<int*>(row)); });
        std::vector<kivo::qt::MarkerListSelection> published;
        notify::CallbackDispatcher::AddCallback(
            this, kivo::qt::MarkerListSelection::kNotification, [&published](void* payload) {
                // The payload is copied inside the callback, so the checks do not depend on how
                // long the sender keeps it.
                published.push_back(*static_cast<kivo::qt::MarkerListSelection*>(payload));
            });
        QSignalSpy relayed(edit_.get(), &EditController::MarkerItemChangedSignal);

        // The selection made under the lock moves the list's row; the list
        // announces it and the panel callback takes the lock again.
        edit_->OnMarkerSelected_(1);

        // Compares pointers: the selection must be the model's own event, not an equal copy.
        QCOMPARE(model_->GetSelectedEvent(), model_->GetMarkerEvents()[1].get());
        QCOMPARE(PanelChild("markerListControl")->property("currentIndex").toInt(), 1);
        // Exactly one entry. The row change made by the controller comes back through the list as
        // a notice, and that must not start a second round.
        QCOMPARE(panelRows, std::vector<int>{1});
        QCOMPARE(player_->GetTickIndex(), tick);
        QCOMPARE(published.size(), std::size_t(1));
        QCOMPARE(published[0].tick, static_cast<std::int32_t>(tick));
        // The player was never started in this test, and the published selection has to say so.
        QVERIFY(!published[0].playing);
        QVERIFY(BarEnabled("editButton") && BarEnabled("deleteButton"));

        // A marker chosen on the timeline shows its row without a relay.
        relayed.clear();
        // A copy goes in, yet the model's own pointer is expected as the selection, so the
        // controller has to find the marker by its content.
        const cmn::KivoEvent first = *model_->GetMarkerEvents()[0];
        edit_->ClearEventListSelection();
        edit_->onKivoMarkerSelectedExternally(first);
        QCOMPARE(PanelChild("markerListControl")->property("currentIndex").toInt(), 0);
        QCOMPARE(model_->GetSelectedEvent(), model_->GetMarkerEvents()[0].get());
        QCOMPARE(relayed.count(), 0);
    }

    // Without the edit permission a marker row is still good for moving the play position, but it
    // may not become a selection that the edit tools could use.
    void without_permission_marker_rows_seek_and_select_nothing()
    {
        MakeEditPage(false);
        const std::uint32_t tick = model_->GetMarkerEvents()[1]->abs_time();
        QSignalSpy edits(edit_.get(), &EditController::EditButtonSignal);

        edit_->OnMarkerSelected_(1);
        QCOMPARE(player_->GetTickIndex(), tick);
        QVERIFY(!model_->GetSelectedEvent());

        // a change-log row picked meanwhile selects nothing either
        PanelChild("eventListControl")->setProperty("currentIndex", 0);
        QVERIFY(!model_->GetSelectedEvent());
        QVERIFY(!BarEnabled("editButton") && !BarEnabled("deleteButton"));

        // a double click opens no tool
        QMetaObject::invokeMethod(Panel(), "editSelectedMarkerItem");
        QCOMPARE(edits.count(), 0);
    }

    void event_row_selects_the_models_own_event()
    {
        MakeEditPage(true);
        QSignalSpy edits(edit_.get(), &EditController::EditButtonSignal);
        // Setting the row from C++ takes the place of a click; the list's own change handling then
        // makes the selection.
        PanelChild("eventListControl")->setProperty("currentIndex", 0);
        QCOMPARE(model_->GetSelectedEvent(), model_->GetChangeLogPanelEvents()[0].get());
        QVERIFY(BarEnabled("editButton"));

        QMetaObject::invokeMethod(PanelChild("eventListControl"), "editSelectedItem");
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.at(0).at(0).value<const cmn::KivoEvent*>(), model_->GetSelectedEvent());

        // the list is rebuilt: the selection follows to the new copy
        const cmn::KivoEvent selected = *model_->GetSelectedEvent();
        model_->RefreshChangeLogPanelEvents();
        QVERIFY(model_->GetSelectedEvent());
        QCOMPARE(model_->GetSelectedEvent(), model_->GetChangeLogPanelEvents()[0].get());
        // The rebuilt list holds new copies, so this is a comparison by content with the event
        // saved before the refresh.
        QVERIFY(*model_->GetSelectedEvent() == selected);

        // gone from the log: the selection is cleared
        Editor().DeleteEvent(selected);
        // The event was deleted in the editor directly, past the controller. The player therefore
        // has to load the changed log before the model rebuilds its list from it.
        player_->LoadNewChangeLog();
        model_->RefreshChangeLogPanelEvents();
        QVERIFY(!model_->GetSelectedEvent());
        QVERIFY(!BarEnabled("editButton"));
    }

    void song_change_clears_selection_and_follows_the_song()
    {
        MakeEditPage(true);
        PanelChild("eventListControl")->setProperty("currentIndex", 0);
        QVERIFY(model_->GetSelectedEvent());
        Refreshes markerRefreshes(MarkerModel());

        player_->LoadSong("2");
        // Done by hand in the same order as in MakeEditPage, timeline first.
        timeline_->OnSongLoaded("2");
        edit_->OnSongLoaded("2");

        QVERIFY(!model_->GetSelectedEvent());
        QVERIFY(!BarEnabled("editButton") && !BarEnabled("deleteButton"));
        QCOMPARE(model_->GetSongNumber(), std::string("2"));
        QVERIFY(markerRefreshes.count() > 0);
        // The demo's second song has a single marker. Song rows count from 0, so song 2 is row 1
        // in the check that follows.
        QCOMPARE(MarkerModel()->rowCount(), 1);
        QCOMPARE(PanelChild("songListControl")->property("currentIndex").toInt(), 1);
        QCOMPARE(Panel()->property("logVersionText").toString(),
                 QStringLiteral("Log v") + QString::fromStdString(player_->GetLogVersion()));
    }

    // Follows save and upload through their usual course: both set by a change, only upload left
    // after saving, none after sharing. Saving alone must keep the share button enabled.
    void save_and_share_hooks_move_the_flags()
    {
        MakeEditPage(true);
        edit_->MarkChangeLogChanged();
        QVERIFY(model_->NeedsSave() && model_->NeedsUpload());
        edit_->OnChangeLogSaved();
        QVERIFY(!model_->NeedsSave() && model_->NeedsUpload());
        QVERIFY(BarEnabled("shareButton") && !BarEnabled("saveButton"));
        edit_->OnChangeLogShared();
        QVERIFY(!model_->NeedsSave() && !model_->NeedsUpload());
        QVERIFY(!BarEnabled("shareButton"));
    }

    void permission_reaches_the_edit_bar()
    {
        MakeEditPage(true);
        // Makes the save button available first, so that losing it below can only come from the
        // permission.
        edit_->MarkChangeLogChanged();
        QVERIFY(BarEnabled("saveButton"));
        QSignalSpy buttons(edit_.get(), &EditController::UpdateUndoRedoState);
        emit edit_->AdminPermissionSet(false);
        QVERIFY(!BarEnabled("saveButton"));
        QCOMPARE(buttons.count(), 1);
        // The third argument is false although the log still needs saving: permission and flag
        // together decide it.
        QVERIFY(!buttons.at(0).at(2).toBool());
        // A QML function with untyped parameters takes QVariant arguments, so the bool has to be
        // wrapped for the call to match.
        QMetaObject::invokeMethod(Panel(), "setAdminPermission", Q_ARG(QVariant, false));
        QVERIFY(!PanelChild("editBarControl")->property("enabled").toBool());
    }
};

// The moc include has to follow, because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestEditController)
#include "tst_edit_controller.moc"
