/*
 * Drives a TimelineEditController against a live QML edit bar and a demo show, then reads the
 * outcome from the bar's buttons, the controller's signals and the EditModel flags. Before each
 * test row init() builds the folder, show manager, model and window, and cleanup() takes them down
 * in reverse. The controller is left to the test, because history and flags often have to be in
 * place before it exists. Markers are added directly to the editor that the show manager hands
 * out, so a test then has to trigger a refresh to see them in the buttons.
 */
#include "main_window_fixture.h"

#include "edit_model.h"
#include "qml_engine_setup.h"
#include "show_manager.h"
#include "timeline_edit_controller.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/editor.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/interface.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::EditModel;
using kivo::qt::TimelineEditController;

namespace {

// The alias makes the bar reachable from C++ as the window's "bar" property, which Bar() reads.
const char* const kWindow = R"(
import QtQuick
import com.velmoraworks.musical_ui
Window {
    width: 1366; height: 80; visible: true
    property alias bar: theBar
    TimeLineEditorBar { id: theBar; objectName: "editBar"; width: parent.width }
}
)";

constexpr std::uint32_t kBar = 1920;

// Which history the editor is given before a row is checked.
enum class History { None, UndoOnly, RedoOnly, Both };

} // namespace

// Lets History be a test data column; the macro has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(History)

class TestTimelineEditController : public QObject
{
    Q_OBJECT

private:
    QQmlEngine engine_;
    std::unique_ptr<fixture::UserFolder> folder_;
    std::shared_ptr<kivo::ShowManager> show_;
    std::shared_ptr<EditModel> model_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<TimelineEditController> controller_;

    // Goes through window_, so it must not be called once the window is gone.
    QObject* Bar() const { return window_->property("bar").value<QObject*>(); }
    QQuickItem* Button(const char* name) const { return Bar()->findChild<QQuickItem*>(name); }
    // A button that is not found counts as disabled.
    bool Enabled(const char* name) const
    {
        QQuickItem* button = Button(name);
        return button && button->isEnabled();
    }
    // Usable only while the player runs: after ShutdownPlayer() GetEditor() gives null, as
    // without_an_editor_nothing_changes checks.
    CL::Editor& Editor() const { return *show_->GetEditor(); }

    // Edits the show without the model or controller taking part, and leaves one undo step behind.
    // The id is requested for the same tick and kind that the marker gets.
    void AddMarker(std::uint32_t tick)
    {
        Editor().AddEvent(CL::Marker(tick, "Mark", Editor().GetSuggestedEventIdAtTick(tick, codes::kMarker)));
    }

    // Sends a mouse event through the window, so a disabled button does not react. A failed
    // QVERIFY leaves only this helper, not the calling test.
    void Click(const char* name)
    {
        QQuickItem* button = Button(name);
        QVERIFY(button);
        // mouseClick() takes window coordinates, while the centre is known in the button's own.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

private slots:
    void initTestCase()
    {
        kivo::qt::AddModuleImportPath(engine_);
    }

    void init()
    {
        folder_ = std::make_unique<fixture::UserFolder>();
        folder_->InstallDemoShow();
        fixture::QuietPlayerFactory factory;
        show_ = std::make_shared<kivo::ShowManager>(
            std::shared_ptr<Interface>(factory.CreatePlayer(folder_->ShowFolder(), nullptr)));
        model_ = std::make_shared<EditModel>(show_, false);
        model_->SetNeedsUpload(false);

        QQmlComponent component(&engine_);
        component.setData(kWindow, QUrl("qrc:/test/edit_bar_window.qml"));
        // The cast gives null both when creation fails and when the root is no window; the next
        // check then prints the component's errors.
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window_, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup()
    {
        // The controller goes first because it works on the bar and the model. The player is shut
        // down before its manager is released, and the folder goes last since the show lives in
        // it.
        controller_.reset();
        window_.reset();
        model_.reset();
        if (show_)
            show_->ShutdownPlayer();
        show_.reset();
        folder_.reset();
    }

    // Undo and redo come from the history, save and share from the two flags, and without
    // permission all four are off whatever is waiting.
    void buttons_follow_permission_history_and_flags_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<History>("history");
        QTest::addColumn<bool>("needsSave");
        QTest::addColumn<bool>("needsShare");
        QTest::addColumn<QList<bool>>("expected"); // undo, redo, save, share

        using V = QList<bool>;
        QTest::newRow("nothing to do") << true << History::None << false << false << V{false, false, false, false};
        QTest::newRow("undo") << true << History::UndoOnly << false << false << V{true, false, false, false};
        QTest::newRow("redo") << true << History::RedoOnly << false << false << V{false, true, false, false};
        QTest::newRow("undo and redo") << true << History::Both << false << false << V{true, true, false, false};
        QTest::newRow("needs save") << true << History::None << true << false << V{false, false, true, false};
        QTest::newRow("needs share") << true << History::None << false << true << V{false, false, false, true};
        QTest::newRow("everything") << true << History::Both << true << true << V{true, true, true, true};
        QTest::newRow("no permission, everything") << false << History::Both << true << true
                                                   << V{false, false, false, false};
        QTest::newRow("no permission, undo and save") << false << History::UndoOnly << true << false
                                                      << V{false, false, false, false};
        QTest::newRow("no permission, nothing") << false << History::None << false << false
                                                << V{false, false, false, false};
    }

    void buttons_follow_permission_history_and_flags()
    {
        QFETCH(bool, admin);
        QFETCH(History, history);
        QFETCH(bool, needsSave);
        QFETCH(bool, needsShare);
        QFETCH(QList<bool>, expected);

        // One marker gives an undo step, and undoing it moves that step to the redo side. Having
        // both takes two markers: undoing the second leaves the first one undoable.
        switch (history) {
        case History::None:
            break;
        case History::UndoOnly:
            AddMarker(2 * kBar);
            break;
        case History::RedoOnly:
            AddMarker(2 * kBar);
            Editor().Undo();
            break;
        case History::Both:
            AddMarker(2 * kBar);
            AddMarker(3 * kBar);
            Editor().Undo();
            break;
        }
        model_->SetNeedsSave(needsSave);
        model_->SetNeedsUpload(needsShare);

        // Starts with the opposite permission, so that OnAdminPermissionSet() below really changes
        // it. The spy is attached after construction and counts only what that call emits.
        controller_ = std::make_unique<TimelineEditController>(model_, Bar(), &engine_, !admin);
        QSignalSpy state(controller_.get(), &TimelineEditController::UndoRedoStateUpdated);
        controller_->OnAdminPermissionSet(admin);

        // One permission change gives exactly one report, with its arguments in the order undo,
        // redo, save, share.
        QCOMPARE(state.count(), 1);
        const QList<QVariant> reported = state.takeFirst();
        QCOMPARE(reported.at(0).toBool(), bool(expected[0]));
        QCOMPARE(reported.at(1).toBool(), bool(expected[1]));
        QCOMPARE(reported.at(2).toBool(), bool(expected[2]));
        QCOMPARE(reported.at(3).toBool(), bool(expected[3]));
        QCOMPARE(Enabled("undoButton"), bool(expected[0]));
        QCOMPARE(Enabled("redoButton"), bool(expected[1]));
        QCOMPARE(Enabled("saveButton"), bool(expected[2]));
        QCOMPARE(Enabled("shareButton"), bool(expected[3]));
        // nothing is selected: Edit and Delete stay off either way
        QVERIFY(!Enabled("editButton"));
        QVERIFY(!Enabled("deleteButton"));
        // the tool buttons belong to the panel's switch, not to this controller
        QVERIFY(Enabled("caesuraButton"));
    }

    void initial_state_until_first_refresh()
    {
        // Something to save and to undo is waiting before the controller exists, yet building it
        // must not push that to the buttons.
        model_->SetNeedsSave(true);
        AddMarker(2 * kBar);
        controller_ = std::make_unique<TimelineEditController>(model_, Bar(), &engine_, true);
        // the view's own start state holds until RefreshButtons
        QVERIFY(!Enabled("undoButton"));
        QVERIFY(!Enabled("saveButton"));
        QVERIFY(!Enabled("editButton"));
        QVERIFY(Enabled("vampButton"));
        QVERIFY(Enabled("oscButton")); // bound to enableOsc
        Bar()->setProperty("enableOsc", false);
        QVERIFY(!Enabled("oscButton"));
        QVERIFY(Button("oscButton")->property("toolTip").value<QObject*>()->property("text").toString().endsWith(
            ".<br><i>Unavailable in Pel|lora.</i>"));

        controller_->RefreshButtons();
        QVERIFY(Enabled("undoButton"));
        QVERIFY(Enabled("saveButton"));
    }

    void saved_keeps_share_and_shared_clears_both()
    {
        controller_ = std::make_unique<TimelineEditController>(model_, Bar(), &engine_, true);
        std::vector<std::pair<std::string, bool>> published;
        for (const char* name : {EditModel::kNeedsSaveNotification, EditModel::kNeedsUploadNotification}) {
            // The payload points to the flag's new value and is copied at once. The target passed
            // here is also the key for removing the callbacks later.
            notify::CallbackDispatcher::AddCallback(this, name, [&published, name](void* payload) {
                published.emplace_back(name, *static_cast<bool*>(payload));
            });
        }
        QSignalSpy state(controller_.get(), &TimelineEditController::UndoRedoStateUpdated);

        controller_->SetChangeLogChanged();
        QVERIFY(model_->NeedsSave() && model_->NeedsUpload());
        QVERIFY(Enabled("saveButton") && Enabled("shareButton"));

        controller_->SetChangeLogSaved();
        QVERIFY(!model_->NeedsSave() && model_->NeedsUpload());
        QVERIFY(!Enabled("saveButton") && Enabled("shareButton"));

        // The upload flag is still true here, yet it is published again: the expected list holds a
        // second needs-upload true, so notifications follow each set and not only real changes.
        controller_->SetChangeLogChanged();
        controller_->SetChangeLogShared();
        QVERIFY(!model_->NeedsSave() && !model_->NeedsUpload());
        QVERIFY(!Enabled("saveButton") && !Enabled("shareButton"));
        notify::CallbackDispatcher::RemoveCallbacksForTarget(this);

        // Spelled out as text rather than through the constants, so a changed notification name
        // fails here. The order counts too: within one call save comes before upload.
        const std::vector<std::pair<std::string, bool>> expected{
            {"editModelChangeLogNeedsSave", true},   {"editModelChangeLogNeedsUpload", true},
            {"editModelChangeLogNeedsSave", false},  {"editModelChangeLogNeedsSave", true},
            {"editModelChangeLogNeedsUpload", true}, {"editModelChangeLogNeedsSave", false},
            {"editModelChangeLogNeedsUpload", false},
        };
        QVERIFY(published == expected);
        // Four SetChangeLog calls, one state report for each, however many flags the call sets.
        QCOMPARE(state.count(), 4);
    }

    void clicking_save_or_share_disables_save_at_once_data()
    {
        // The bar is reached only as a QObject, so its QML signals are named by SIGNAL() strings
        // and not by member pointers.
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QByteArray>("viewSignal");
        QTest::newRow("save") << QByteArray("saveButton") << QByteArray(SIGNAL(saveButton()));
        QTest::newRow("share") << QByteArray("shareButton") << QByteArray(SIGNAL(shareButton()));
    }

    void clicking_save_or_share_disables_save_at_once()
    {
        QFETCH(QByteArray, button);
        QFETCH(QByteArray, viewSignal);
        controller_ = std::make_unique<TimelineEditController>(model_, Bar(), &engine_, true);
        controller_->SetChangeLogChanged();
        QSignalSpy clicked(Bar(), viewSignal.constData());

        Click(button.constData());
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!Enabled("saveButton"));
        QVERIFY(model_->NeedsSave()); // the flag waits for the save's outcome
    }

    void output_path_change_enables_save_until_the_next_refresh()
    {
        controller_ = std::make_unique<TimelineEditController>(model_, Bar(), &engine_, true);
        controller_->RefreshButtons();
        QVERIFY(!Enabled("saveButton"));
        // Touches the button only and leaves the model's flag false, so the following
        // RefreshButtons() works save out from the flag again and turns it off.
        controller_->SetSaveEnabled(true);
        QVERIFY(Enabled("saveButton"));
        QVERIFY(!model_->NeedsSave());
        controller_->RefreshButtons();
        QVERIFY(!Enabled("saveButton"));
    }

    void edit_and_delete_need_permission_and_selection()
    {
        controller_ = std::make_unique<TimelineEditController>(model_, Bar(), &engine_, true);
        model_->GetMarkers();
        // Relies on the demo show having a marker, since this test adds none.
        QVERIFY(!model_->GetMarkerEvents().empty());
        model_->SelectEvent(model_->GetMarkerEvents().front().get());
        QVERIFY(model_->GetSelectedEvent());
        controller_->RefreshEditButtons();
        QVERIFY(Enabled("editButton") && Enabled("deleteButton"));

        QSignalSpy edit(controller_.get(), &TimelineEditController::EditButtonSignal);
        Click("editButton");
        QCOMPARE(edit.count(), 1);
        QCOMPARE(edit.at(0).at(0).value<const cmn::KivoEvent*>(), model_->GetSelectedEvent());

        // The selection stays in place across both permission changes, so each of them has to
        // update the edit buttons without a RefreshEditButtons() call.
        controller_->OnAdminPermissionSet(false);
        QVERIFY(!Enabled("editButton") && !Enabled("deleteButton"));
        controller_->OnAdminPermissionSet(true);
        QVERIFY(Enabled("editButton"));
        model_->SelectEvent(nullptr);
        controller_->RefreshEditButtons();
        QVERIFY(!Enabled("editButton") && !Enabled("deleteButton"));
    }

    void delete_undo_redo_become_requests()
    {
        AddMarker(2 * kBar);
        AddMarker(3 * kBar);
        Editor().Undo();
        model_->GetMarkers();
        model_->SelectEvent(model_->GetMarkerEvents().front().get());
        controller_ = std::make_unique<TimelineEditController>(model_, Bar(), &engine_, true);
        // This single call has to enable deleteButton for the selected marker as well as undo and
        // redo.
        controller_->RefreshButtons();
        QSignalSpy deleted(controller_.get(), &TimelineEditController::DeleteRequested);
        QSignalSpy undone(controller_.get(), &TimelineEditController::UndoRequested);
        QSignalSpy redone(controller_.get(), &TimelineEditController::RedoRequested);
        Click("deleteButton");
        Click("undoButton");
        Click("redoButton");
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(undone.count(), 1);
        QCOMPARE(redone.count(), 1);
    }

    void without_an_editor_nothing_changes()
    {
        controller_ = std::make_unique<TimelineEditController>(model_, Bar(), &engine_, true);
        // The model has nothing to save, so a refresh that ran through would turn the button off
        // again. That it stays on shows RefreshButtons() leaving the view alone when there is no
        // editor.
        controller_->SetSaveEnabled(true);
        show_->ShutdownPlayer();
        QVERIFY(!show_->GetEditor());
        QSignalSpy state(controller_.get(), &TimelineEditController::UndoRedoStateUpdated);
        controller_->RefreshButtons();
        QCOMPARE(state.count(), 0);
        QVERIFY(Enabled("saveButton"));
    }

    void survives_its_view()
    {
        controller_ = std::make_unique<TimelineEditController>(model_, Bar(), &engine_, true);
        // Destroys the bar while the controller still lives. The check below uses only the model,
        // because Bar() needs the window; the flag still has to be set without a view.
        window_.reset();
        controller_->OnAdminPermissionSet(false);
        controller_->SetChangeLogChanged();
        QVERIFY(model_->NeedsSave());
    }
};

// Supplies the application object that the QML window needs and runs the private slots as tests.
QTEST_MAIN(TestTimelineEditController)
#include "tst_timeline_edit_controller.moc"
