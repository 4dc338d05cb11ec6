/*
 * Checks that the edit page, opened in the main window on the demo show, stays joined to the menu,
 * the timeline, the player and the message dialog. Each test starts from a fresh controller; init
 * waits until the first song change has reached the QML side, because a later one could reset what
 * a test has set. The tests then act at one end, for example through the edit controller, a QML
 * property or a timeline signal, and read the result at the other. Cleanup takes the objects down
 * in the reverse of the order they depend on each other.
 */
#include "main_window_fixture.h"

#include "dialog_controller.h"
#include "edit_controller.h"
#include "edit_model.h"
#include "event_list_controller.h"
#include "marker_list_controller.h"
#include "musical_main_controller.h"
#include "qml_engine_setup.h"
#include "timeline_controller.h"

#include "kivo_core/editor.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/interface.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Both QML modules come in as static plugins; without these references the linker may drop them
// and the QML imports would fail at run time.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::EditController;
using kivo::qt::MusicalMainController;

namespace {

// Length of a bar in ticks; 3 * kBar, where AddMarker puts its marker, is tick 5760.
constexpr std::uint32_t kBar = 1920;
constexpr int kWaitMs = 10000;

} // namespace

// The edit page inside the real main window on the demo show.
class TestEditPageWiring : public QObject
{
    Q_OBJECT

private:
    // The main controller gets a raw pointer to this engine, so the engine has to outlive it;
    // cleanup resets main_ first.
    std::unique_ptr<QQmlApplicationEngine> engine_;
    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<fixture::UserFolder> folder_;
    std::unique_ptr<MusicalMainController> main_;

    // Looked up anew at each call, so after a show reload these helpers give the current objects
    // and not ones kept from before.
    QObject* View() const { return main_->GetQmlObject(); }
    QObject* Panel() const { return View()->property("editPanelControl").value<QObject*>(); }
    QObject* PanelChild(const char* property) const { return Panel()->property(property).value<QObject*>(); }
    QObject* Menu() const { return View()->property("menu").value<QObject*>(); }
    EditController* Edit() const { return main_->GetEditController(); }

    // Makes one undoable change straight through the edit controller, without a tool window. The
    // id is asked for at the same tick and event kind as the marker. Returns false when the edit
    // is refused.
    bool AddMarker()
    {
        CL::Editor& editor = *main_->GetShowManager()->GetEditor();
        return Edit()->onKivoMakeEvent(
            CL::Marker(3 * kBar, "Bridge", editor.GetSuggestedEventIdAtTick(3 * kBar, codes::kMarker)));
    }

private slots:
    void init()
    {
        // The demo show has to be in place before the main controller is made, since the edit page
        // checked below comes from that show.
        folder_ = std::make_unique<fixture::UserFolder>();
        folder_->InstallDemoShow();
        engine_ = std::make_unique<QQmlApplicationEngine>();
        // Must come before the main controller is made, which loads its QML through this engine.
        kivo::qt::AddModuleImportPath(*engine_);
        main_ = std::make_unique<MusicalMainController>(engine_.get(), &factory_);
        QVERIFY(Edit());
        QVERIFY(main_->GetTimeline());
        // the player's first song change reaches the edit page
        QTRY_COMPARE_WITH_TIMEOUT(Panel()->property("logVersionText").toString(),
                                  QStringLiteral("Log v") + QString::fromStdString(main_->GetPlayer()->GetLogVersion()),
                                  kWaitMs);
        // A second wait: the log version text alone does not tell that the song list has settled
        // on its first row.
        QTRY_VERIFY_WITH_TIMEOUT(PanelChild("songListControl")->property("currentIndex").toInt() == 0, kWaitMs);
    }

    void cleanup()
    {
        main_.reset();
        engine_.reset();
        // Carries out pending deleteLater calls now, as no event loop runs between two tests;
        // otherwise objects of this test could live on into the next one, after their folder is
        // gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        folder_.reset();
    }

    void menu_and_edit_bar_follow_the_history()
    {
        QVERIFY(main_->GetAdminPermission());
        QVERIFY(AddMarker());
        QVERIFY(Menu()->property("canUndo").toBool());
        QVERIFY(Menu()->property("canSave").toBool());
        QVERIFY(!Menu()->property("canRedo").toBool());

        // the menu's Undo reaches the edit controller
        QMetaObject::invokeMethod(Menu(), "undo");
        // Asked of the editor itself and not of the menu, so a menu that only changed its own
        // flags would fail here. AddMarker made the one change, hence nothing is left to undo.
        QVERIFY(!main_->GetShowManager()->GetEditor()->CanUndo());
        QVERIFY(Menu()->property("canRedo").toBool());
        QMetaObject::invokeMethod(Menu(), "redo");
        QVERIFY(main_->GetShowManager()->GetEditor()->CanUndo());
    }

    void permission_reaches_bar_panel_and_menu()
    {
        // Without a change first, canUndo and canSave would be false anyway and the checks after
        // the permission is taken away would prove nothing.
        QVERIFY(AddMarker());
        main_->SetAdminPermission(false);
        QVERIFY(!Menu()->property("canUndo").toBool());
        QVERIFY(!Menu()->property("canSave").toBool());
        QVERIFY(!PanelChild("editBarControl")->property("enabled").toBool());
        // the flags themselves stay: the change log still needs saving
        QVERIFY(main_->GetEditModel()->NeedsSave());

        main_->SetAdminPermission(true);
        QVERIFY(PanelChild("editBarControl")->property("enabled").toBool());
        QVERIFY(Menu()->property("canUndo").toBool());
        QVERIFY(Menu()->property("canSave").toBool());
    }

    void a_picked_event_row_clears_the_marker_list()
    {
        QObject* markers = PanelChild("markerListControl");
        QObject* events = PanelChild("eventListControl");
        markers->setProperty("currentIndex", 1);
        QCOMPARE(markers->property("currentIndex").toInt(), 1);

        // One selection is shared by two lists: picking a row in either sets the other to -1, and
        // the model's selected event is the very object behind the picked row, compared by
        // address.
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
        QSignalSpy relayed(Edit(), &EditController::EventItemChangedSignal);

        // an event picked on the timeline: its row, the marker list cleared
        markers->setProperty("currentIndex", 1);
        // A copy, so its address differs from that of the model's event. Row 1 can only be found
        // by what the event holds, not by comparing pointers.
        auto picked = std::make_unique<cmn::KivoEvent>(*panelEvents[1]);
        emit main_->GetTimeline()->EditSelectedSignal(picked.get());
        picked.reset(); // the item may go at once: nothing holds on to it
        QCOMPARE(events->property("currentIndex").toInt(), 1);
        QCOMPARE(markers->property("currentIndex").toInt(), -1);
        // A selection coming from the timeline must not be sent out again as if the user had
        // picked a row.
        QCOMPARE(relayed.count(), 0);

        // a marker picked on the timeline: its row, the event list cleared
        const cmn::KivoEvent marker = *main_->GetEditModel()->GetMarkerEvents()[1];
        emit main_->GetTimeline()->EditSelectedSignal(&marker);
        QCOMPARE(markers->property("currentIndex").toInt(), 1);
        QCOMPARE(events->property("currentIndex").toInt(), -1);
        QCOMPARE(main_->GetEditModel()->GetSelectedEvent(), main_->GetEditModel()->GetMarkerEvents()[1].get());
    }

    void play_position_marks_the_passed_marker()
    {
        // The cast drops the fraction of a second; the 10 added below more than makes up for it,
        // so the position lies past marker 1. The expected index also needs marker 2 to be later
        // than that.
        const int second = static_cast<int>(main_->GetEditModel()->GetMarkerEvents()[1]->abs_time());
        main_->DispatchPlayerEvent(11, second + 10, QString());
        QCOMPARE(PanelChild("markerListControl")->property("passedIndex").toInt(), 1);
        // Back at 0 the index has to fall again, so it follows the position both ways.
        main_->DispatchPlayerEvent(11, 0, QString());
        QCOMPARE(PanelChild("markerListControl")->property("passedIndex").toInt(), 0);
    }

    void show_reload_rebuilds_the_edit_page()
    {
        QVERIFY(AddMarker());
        // A QPointer turns null when its object is destroyed. It is tested right after the reload
        // with no event loop turn between, so the old controller must be gone by the time the call
        // returns.
        QPointer<EditController> before = Edit();
        main_->LoadCurrentShow_();
        QVERIFY(!before);
        QVERIFY(Edit());
        // a new edit model: nothing to save, and the menu reaches the new
        // controller
        QVERIFY(!main_->GetEditModel()->NeedsSave());
        QTRY_VERIFY_WITH_TIMEOUT(PanelChild("songListControl")->property("currentIndex").toInt() == 0, kWaitMs);
        QVERIFY(AddMarker());
        QVERIFY(Menu()->property("canUndo").toBool());
        QMetaObject::invokeMethod(Menu(), "undo");
        QVERIFY(!main_->GetShowManager()->GetEditor()->CanUndo());
    }

    void edit_failure_reaches_the_message_dialog()
    {
        CL::Editor& editor = *main_->GetShowManager()->GetEditor();
        // A repeat of 0 is refused, and the call returns false. The error must also travel from
        // the edit controller to the main controller, which opens the dialog.
        QVERIFY(!Edit()->onKivoMakeEvent(
            CL::Repeat(2 * kBar, 3 * kBar, editor.GetSuggestedEventIdAtTick(2 * kBar, codes::kRepeat), 0)));
        const auto* dialog = main_->GetMessageDialogs().Current();
        QVERIFY(dialog && dialog->GetQmlObject());
        QCOMPARE(dialog->GetQmlObject()->property("title").toString(), QStringLiteral("Edit Failed"));
    }
};

QTEST_MAIN(TestEditPageWiring)
#include "tst_edit_page_wiring.moc"
