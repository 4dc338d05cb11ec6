/*
 * Puts a ResponsiveMenuController on a ResponsiveMenu in a small QML window and checks what the
 * menu's actions show, when they are enabled and which controller signals their shortcuts raise.
 * The QML engine is shared by all tests, while init() builds a new window and controller before
 * every test row and cleanup() drops them again, so permission and undo state never carry over.
 * Tests look actions up by object name, change state through the menu or the controller, then read
 * properties back or spy on signals.
 */
#include "qml_engine_setup.h"
#include "responsive_menu_controller.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Statically linked QML plugins have to be named here, or the linker may drop them and the import
// in kWindow would not resolve.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::ResponsiveMenuController;

namespace {

// The alias exposes the menu as a property of the root window, which is how Menu() reaches it. The
// window must be visible, as init() waits for it to be exposed.
const char* const kWindow = R"(
import QtQuick
import com.velmoraworks.musical_ui
Window {
    width: 400; height: 300; visible: true
    property alias menu: theMenu
    ResponsiveMenu { id: theMenu }
}
)";

} // namespace

class TestResponsiveMenuController : public QObject
{
    Q_OBJECT

private:
    // Declared first so that it is destroyed last: the window's QML objects and the controller
    // both use this engine.
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<ResponsiveMenuController> controller_;

    QObject* Menu() const { return window_->property("menu").value<QObject*>(); }
    // Searches the menu's whole object tree by objectName and gives null when nothing matches.
    QObject* Action(const char* name) const { return Menu()->findChild<QObject*>(name); }
    bool Enabled(const char* name) const
    {
        // A missing action reads as disabled, so a check that expects true also proves that the
        // action exists.
        QObject* action = Action(name);
        return action && action->property("enabled").toBool();
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first component is created, since kWindow imports a module found
        // through this path.
        kivo::qt::AddModuleImportPath(engine_);
    }

    void init()
    {
        QQmlComponent component(&engine_);
        component.setData(kWindow, QUrl("qrc:/test/window.qml"));
        // A failed create() gives null, which the cast passes on, so the next check fails with the
        // QML error text.
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window_, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Shortcuts are delivered to the active window, so the key tests depend on activation
        // having finished here.
        window_->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // this product: no audio manager, no OSC, no performance essentials
        controller_ = std::make_unique<ResponsiveMenuController>(Menu(), &engine_, false, "Pel|lora", false, false);
    }

    void cleanup()
    {
        // The controller was built on the window's menu, so it goes before the window does.
        controller_.reset();
        window_.reset();
    }

    void product_texts_and_flags()
    {
        // The bar in the product name must come through unchanged in both texts.
        QCOMPARE(Action("aboutAction")->property("text").toString(), QString("About Pel|lora..."));
        QCOMPARE(Action("quitAction")->property("text").toString(), QString("Quit Pel|lora"));
        // These three match the three false flags given to the controller in init(); the MIDI
        // manager has no such flag and stays enabled.
        QVERIFY(!Enabled("audioManagerAction"));
        QVERIFY(!Enabled("oscManagerAction"));
        QVERIFY(!Enabled("performanceEssentialsAction"));
        QVERIFY(Enabled("midiManagerAction"));
        QCOMPARE(Action("saveEditsAction")->property("shortcut").toString(), QString("Ctrl+S"));
        QCOMPARE(Action("redoAction")->property("shortcut").toString(), QString("Ctrl+shift+z"));
    }

    void enable_rules_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("canUndo");
        QTest::addColumn<bool>("canRedo");
        QTest::addColumn<bool>("canSave");
        QTest::addColumn<bool>("canShare");

        // All four abilities are true here, so the missing permission alone must keep the actions
        // disabled.
        QTest::newRow("nothing permitted") << false << true << true << true << true;
        QTest::newRow("admin, nothing to do") << true << false << false << false << false;
        QTest::newRow("admin, undo and save") << true << true << false << true << false;
        QTest::newRow("admin, redo and share") << true << false << true << false << true;
        QTest::newRow("admin, everything") << true << true << true << true << true;
    }

    void enable_rules()
    {
        QFETCH(bool, admin);
        QFETCH(bool, canUndo);
        QFETCH(bool, canRedo);
        QFETCH(bool, canSave);
        QFETCH(bool, canShare);

        // The argument is wrapped in a QVariant because QML functions without type annotations
        // take their parameters that way.
        QMetaObject::invokeMethod(Menu(), "setAdminPermission", Q_ARG(QVariant, admin));
        controller_->UpdateUndoRedoState(canUndo, canRedo, canSave, canShare);

        // Each edit action needs both the permission and its own ability. In the row "admin, undo
        // and save", undo and save are enabled while redo and share are not.
        QCOMPARE(Enabled("undoAction"), admin && canUndo);
        QCOMPARE(Enabled("redoAction"), admin && canRedo);
        QCOMPARE(Enabled("saveEditsAction"), admin && canSave);
        QCOMPARE(Enabled("shareEditsAction"), admin && canShare);
        // From here to select all, the permission alone decides, whatever the undo and redo state.
        QCOMPARE(Enabled("viewPastLogsAction"), admin);
        QCOMPARE(Enabled("exportEventLogAction"), admin);
        QCOMPARE(Enabled("deleteAction"), admin);
        QCOMPARE(Enabled("deleteKeyAction"), admin);
        QCOMPARE(Enabled("selectAllAction"), admin);
        // These stay enabled in every row, even without permission. The name doubles as the
        // failure message.
        for (const char* always : {"downloadLatestLogAction", "quitAction", "playPauseAction", "stopAction",
                                   "advanceAction", "jumpToBarAction", "zoomInAction", "zoomOutAction",
                                   "aboutAction", "supportCenterAction"})
            QVERIFY2(Enabled(always), always);
    }

    void shortcuts_reach_the_signals_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The signal travels as the text made by SIGNAL(), because each row spies on a different
        // one and QSignalSpy accepts that form.
        QTest::addColumn<QByteArray>("signal");

        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << QByteArray(SIGNAL(PlayPauseRequested()));
        QTest::newRow("shift space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << QByteArray(SIGNAL(StopRequested()));
        QTest::newRow("right") << int(Qt::Key_Right) << int(Qt::NoModifier) << QByteArray(SIGNAL(ContinuePlayRequested()));
        QTest::newRow("comma") << int(Qt::Key_Comma) << int(Qt::NoModifier) << QByteArray(SIGNAL(SeekPrevMarkerRequested()));
        QTest::newRow("period") << int(Qt::Key_Period) << int(Qt::NoModifier) << QByteArray(SIGNAL(SeekNextMarkerRequested()));
        QTest::newRow("shift comma") << int(Qt::Key_Comma) << int(Qt::ShiftModifier) << QByteArray(SIGNAL(SeekPrevBarRequested()));
        QTest::newRow("shift period") << int(Qt::Key_Period) << int(Qt::ShiftModifier) << QByteArray(SIGNAL(SeekNextBarRequested()));
        QTest::newRow("equals") << int(Qt::Key_Equal) << int(Qt::NoModifier) << QByteArray(SIGNAL(ZoomInRequested()));
        QTest::newRow("minus") << int(Qt::Key_Minus) << int(Qt::NoModifier) << QByteArray(SIGNAL(ZoomOutRequested()));
        QTest::newRow("ctrl s") << int(Qt::Key_S) << int(Qt::ControlModifier) << QByteArray(SIGNAL(saveRequested()));
        QTest::newRow("ctrl z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << QByteArray(SIGNAL(UndoRequested()));
        QTest::newRow("ctrl shift z") << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                      << QByteArray(SIGNAL(RedoRequested()));
        QTest::newRow("ctrl a") << int(Qt::Key_A) << int(Qt::ControlModifier) << QByteArray(SIGNAL(selectAllRequested()));
        QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << QByteArray(SIGNAL(DeleteRequested()));
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << QByteArray(SIGNAL(DeleteRequested()));
        QTest::newRow("shift ctrl m") << int(Qt::Key_M) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                      << QByteArray(SIGNAL(midiCommandsClicked()));
    }

    void shortcuts_reach_the_signals()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, signal);

        // Everything is permitted first, as a disabled action would ignore its shortcut and rows
        // such as "ctrl s" would time out.
        QMetaObject::invokeMethod(Menu(), "setAdminPermission", Q_ARG(QVariant, true));
        controller_->UpdateUndoRedoState(true, true, true, true);
        QSignalSpy spy(controller_.get(), signal.constData());
        QTest::keyClick(window_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Polls for up to two seconds while events are processed, so a signal that arrives late
        // still counts.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 2000);
    }

    void edit_shortcuts_do_nothing_without_permission()
    {
        // Every ability is on but the permission was never granted in this new window, so nothing
        // else can be what holds the shortcuts back.
        controller_->UpdateUndoRedoState(true, true, true, true);
        QSignalSpy save(controller_.get(), SIGNAL(saveRequested()));
        QSignalSpy remove(controller_.get(), SIGNAL(DeleteRequested()));
        QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(window_.get(), Qt::Key_Delete);
        QTest::keyClick(window_.get(), Qt::Key_Backspace);
        // Gives a late signal time to arrive; without the wait a count of zero would prove little.
        QTest::qWait(50);
        QCOMPARE(save.count(), 0);
        QCOMPARE(remove.count(), 0);
    }

    void about_opens_the_popup()
    {
        QObject* about = Menu()->property("aboutWindow").value<QObject*>();
        QVERIFY(about);
        QObject* popup = about->findChild<QObject*>("aboutPopup");
        QVERIFY(popup);
        // Hidden beforehand, so becoming visible later can be put down to the action.
        QVERIFY(!popup->property("visible").toBool());
        // Triggered by name, since the action is known here only as a QObject.
        QMetaObject::invokeMethod(Action("aboutAction"), "trigger");
        QTRY_VERIFY_WITH_TIMEOUT(popup->property("visible").toBool(), 2000);
    }
};

// Supplies main() with the application object. The moc output is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestResponsiveMenuController)
#include "tst_responsive_menu_controller.moc"
