/*
 * Tests how edit tool windows are held and replaced, and how the main window answers edit requests
 * and refused edits. The first group uses a small probe window with ControllerHolder and
 * RetiredControllers: a controller that is let go is hidden and cut off at once but deleted later,
 * so code still running on it can finish. The second group opens the real main window, sends
 * events or value changes to it, and reads the held tool, the dialog title and the model's save
 * and upload flags. OpenMainWindow has to run after the factory is set up and before the accessors
 * are used.
 */
#include "main_window_under_test.h"

#include "controller_holder.h"
#include "dialog_controller.h"
#include "edit_controller.h"
#include "edit_model.h"
#include "edit_tool_dispatch.h"
#include "musical_main_controller.h"
#include "qml_controller.h"
#include "retired_controllers.h"
#include "show_manager.h"

#include "kivo_core/editor.h"
#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/interface.h"

#include <QFile>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::ControllerHolder;
using kivo::qt::EditToolDispatch;
using kivo::qt::MusicalMainController;
using kivo::qt::QmlController;
using kivo::qt::RetiredControllers;

namespace {

constexpr std::uint32_t kBar = 1920;
constexpr int kWaitMs = 10000;

// The window's own closing signal carries an event object; probeClosing has no arguments, so it
// can be matched by the plain text SIGNAL(probeClosing()).
const char* const kProbeWindow = R"(
import QtQuick
import QtQuick.Window
Window {
    signal probeClosing()
    width: 200
    height: 100
    onClosing: probeClosing()
}
)";

// A window controller that, like the tools, re-emits its window's closing
// and goes on using itself after the emission returns.
class ProbeWindowController : public QmlController
{
    Q_OBJECT

public:
    ProbeWindowController(QQmlEngine* engine, const QUrl& url) : QmlController(engine, url, nullptr, true)
    {
        // The signal exists only in the QML text, so there is no C++ member to point to. A
        // misspelt name would show up at run time as a warning, not as a build error.
        connect(GetQmlObject(), SIGNAL(probeClosing()), this, SLOT(onProbeClosing()));
    }

    // Goes up only after the emission has returned, so a count of 1 proves that the controller
    // outlived its own signal.
    int closings = 0;

signals:
    void probeToolClosing();

public slots:
    void onProbeClosing()
    {
        // Directly connected slots run inside this line, and one of them may let this controller
        // go. The next line still writes to a member, so deletion has to wait until the slot has
        // returned.
        emit probeToolClosing();
        ++closings;
    }
};

} // namespace

class TestEditToolDispatch : public QObject
{
    Q_OBJECT

private:
    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;
    MusicalMainController* main_ = nullptr;

    // Writes the QML file on the first call for a folder and uses it again afterwards. The QFile
    // leaves its block, and so is flushed and closed, before the controller loads the path.
    std::unique_ptr<ProbeWindowController> MakeProbe(QQmlEngine& engine, const QTemporaryDir& dir)
    {
        const QString path = dir.filePath(QStringLiteral("ProbeWindow.qml"));
        if (!QFile::exists(path)) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(kProbeWindow);
        }
        return std::make_unique<ProbeWindowController>(&engine, QUrl::fromLocalFile(path));
    }

    // A failing check in here returns from this helper only, and the calling test goes on. main_
    // is set before the first check.
    void OpenMainWindow()
    {
        window_ = std::make_unique<fixture::MainWindowUnderTest>(&factory_);
        main_ = window_->Controller();
        QVERIFY(main_->GetEditController());
        QObject* panel = main_->GetQmlObject()->property("editPanelControl").value<QObject*>();
        // The player's first song change has reached the edit page: a song
        // change after this closes no tool made here.
        QTRY_COMPARE_WITH_TIMEOUT(panel->property("logVersionText").toString(),
                                  QStringLiteral("Log v") + QString::fromStdString(main_->GetPlayer()->GetLogVersion()),
                                  kWaitMs);
    }

    EditToolDispatch* Tools() const { return main_->GetEditTools(); }
    kivo::qt::EditController* Edit() const { return main_->GetEditController(); }
    kivo::qt::EditModel* Model() const { return main_->GetEditModel().get(); }

    // First panel event with that code, or null. The pointer belongs to the model, so callers copy
    // the event before they make an edit that may rebuild the list.
    const cmn::KivoEvent* PanelEvent(char code) const
    {
        for (const auto& event : Model()->GetChangeLogPanelEvents())
            if (event->code() == code)
                return event.get();
        return nullptr;
    }

    // Empty when no dialog is open, so a comparison with a title then simply fails instead of
    // reading through null.
    QString DialogTitle() const
    {
        const auto* dialog = main_->GetMessageDialogs().Current();
        return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("title").toString() : QString();
    }

private slots:
    void cleanup()
    {
        // Only borrowed from window_, so it is cleared before its owner goes.
        main_ = nullptr;
        window_.reset();
        factory_.audibleClick = true;
    }

    // --- the holders

    void a_replaced_controller_goes_later_and_reaches_nothing()
    {
        QQmlEngine engine;
        QTemporaryDir dir;
        // Declared before the holder, which keeps using it: locals are destroyed in reverse order,
        // so the holder goes first.
        RetiredControllers retired;
        ControllerHolder<ProbeWindowController> holder(retired);

        ProbeWindowController* first = holder.Replace(MakeProbe(engine, dir));
        QPointer<QObject> firstWindow = first->GetQmlObject();
        QPointer<ProbeWindowController> firstController = first;
        // Shown first, or the later check that it is hidden would pass without Replace having done
        // anything.
        firstWindow->setProperty("visible", true);
        int firstClosings = 0;
        connect(first, &ProbeWindowController::probeToolClosing, this, [&] { ++firstClosings; });

        ProbeWindowController* second = holder.Replace(MakeProbe(engine, dir));
        QCOMPARE(holder.Get(), second);
        // Still there for whatever is running on it, but hidden and cut off.
        QVERIFY(firstController);
        QVERIFY(!firstWindow->property("visible").toBool());
        // Emitted by hand on the replaced controller. The lambda above is not called, which shows
        // that Replace removed the connections and did not merely hide the window.
        emit firstController->probeToolClosing();
        QCOMPARE(firstClosings, 0);
        QCOMPARE(retired.Waiting(), std::size_t(1));

        // The waiting macro runs the event loop, and that is what lets the retired controller and
        // its window be deleted; the second one must come through untouched.
        QTRY_VERIFY_WITH_TIMEOUT(!firstController, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!firstWindow, kWaitMs);
        QCOMPARE(holder.Get(), second);
        QVERIFY(second->GetQmlObject());
    }

    void a_controller_let_go_inside_its_own_closing()
    {
        QQmlEngine engine;
        QTemporaryDir dir;
        RetiredControllers retired;
        ControllerHolder<ProbeWindowController> holder(retired);
        ProbeWindowController* probe = holder.Replace(MakeProbe(engine, dir));
        QPointer<ProbeWindowController> watched = probe;
        // Lets the controller go from inside its own signal, as a main window does when a tool
        // reports that it is closing.
        connect(probe, &ProbeWindowController::probeToolClosing, this, [&] { holder.Release(); });
        auto* window = qobject_cast<QQuickWindow*>(probe->GetQmlObject());
        QVERIFY(window);
        window->show();

        // The controller counts after its emission: deleted inside it, the
        // sanitizer stops here.
        window->close();
        // The holder is empty at once, while the controller itself is still there and has counted
        // its one closing. Deletion comes with the event loop turn below.
        QVERIFY(!holder);
        QVERIFY(watched);
        QCOMPARE(watched->closings, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!watched, kWaitMs);
    }

    void retired_controllers_go_with_their_keeper()
    {
        QQmlEngine engine;
        QTemporaryDir dir;
        QPointer<ProbeWindowController> watched;
        {
            RetiredControllers retired;
            ControllerHolder<ProbeWindowController> holder(retired);
            // The probe is still held, not retired, when the block ends. The holder is destroyed
            // first and the keeper after it, and by then the controller must be gone.
            watched = holder.Replace(MakeProbe(engine, dir));
        }
        // Without a turn of the event loop.
        QVERIFY(!watched);
    }

    // --- dispatch through the main window

    void codes_without_a_tool_open_nothing_data()
    {
        QTest::addColumn<char>("code");
        QTest::newRow("sound effect Q") << 'Q';
        QTest::newRow("sound effect R") << 'R';
        QTest::newRow("OSC cue with OSC off") << 'S';
    }

    void codes_without_a_tool_open_nothing()
    {
        QFETCH(char, code);
        // Set before the window is made; row 'S' depends on it, as that code has no tool here only
        // because OSC is off.
        factory_.oscEnable = false;
        OpenMainWindow();
        cmn::KivoEvent event(code, 0, kBar, 2 * kBar);
        // The main window is counted too, so the test compares before and after and does not
        // expect zero.
        const int windowsBefore = QGuiApplication::topLevelWindows().size();
        main_->onEditButton(&event);
        // A request without an event takes the same path and must also open nothing.
        main_->onEditButton(nullptr);
        QCOMPARE(Tools()->HeldTool(code), nullptr);
        QCOMPARE(QGuiApplication::topLevelWindows().size(), windowsBefore);
        QVERIFY(DialogTitle() != QStringLiteral("Edit Failed"));
    }

    // --- refused edits

    void a_refused_value_change_is_reported_and_keeps_the_flags()
    {
        OpenMainWindow();
        const cmn::KivoEvent* vamp = PanelEvent(codes::kVamp);
        QVERIFY(vamp);
        // A copy for the edit calls, so that they do not depend on an object the model may
        // replace.
        const cmn::KivoEvent held = *vamp;
        QVERIFY(!Model()->NeedsSave());
        QVERIFY(!Model()->NeedsUpload());

        // A vamp count below 0 is refused.
        QVERIFY(!Edit()->onKivoEditEventIntValues(held, -3));
        QCOMPARE(DialogTitle(), QStringLiteral("Edit Failed"));
        // A tool's OK is followed by this call whether or not its edit went through. After a
        // refusal alone it must not mark the show as changed.
        main_->onEditValueUpdated();
        QVERIFY(!Model()->NeedsSave());
        QVERIFY(!Model()->NeedsUpload());
        QVERIFY(!main_->GetShowManager()->GetEditor()->CanUndo());
    }

    void a_change_partly_refused_still_marks_what_went_through()
    {
        OpenMainWindow();
        const cmn::KivoEvent* vamp = PanelEvent(codes::kVamp);
        QVERIFY(vamp);
        const cmn::KivoEvent held = *vamp;

        // As a tool's OK sends it: the range goes through, the count not.
        QVERIFY(Edit()->onKivoEditEventStartEndValues(held, held.start() + kBar, held.end() + kBar));
        QVERIFY(!Edit()->onKivoEditEventIntValues(held, -3));
        main_->onEditValueUpdated();
        QVERIFY(Model()->NeedsSave());
        QVERIFY(Model()->NeedsUpload());
        // Looked up again because the edit may have replaced the listed event; held still has the
        // old start to compare with.
        const cmn::KivoEvent* moved = PanelEvent(codes::kVamp);
        QVERIFY(moved);
        QCOMPARE(moved->start(), held.start() + kBar);
    }
};

QTEST_MAIN(TestEditToolDispatch)
#include "tst_edit_tool_dispatch.moc"
