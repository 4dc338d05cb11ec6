/*
 * Checks that events, main view buttons and edit page actions open the right edit tool window, and
 * that the window goes away when it should. The tests come in three layers. Probe controllers
 * written here exercise the holder and its keeper alone; a dispatch without a main window takes
 * events and button signals directly; a whole main window takes clicks, song changes, show loads
 * and refused edits. The kind and button tables drive the data rows and the checks that no other
 * tool opened. Main window tests call OpenMainWindow first, and cleanup puts the shared state back
 * after each run.
 */
#include "lone_tool_dispatch.h"
#include "main_window_under_test.h"
#include "timeline_pointer.h"
#include "tool_window_fixture.h"

#include "controller_holder.h"
#include "dialog_controller.h"
#include "edit_controller.h"
#include "edit_model.h"
#include "edit_tool_dispatch.h"
#include "musical_main_controller.h"
#include "qml_controller.h"
#include "retired_controllers.h"
#include "show_manager.h"
#include "time_region_controller.h"
#include "timeline_controller.h"

#include "kivo_core/editor.h"
#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/interface.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>
#include <vector>

// With static linking nothing else refers to these plugins, so without the imports the linker
// could drop them and the QML engine would not find their modules. The macro has to stand at
// global scope, outside the namespaces below.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::ControllerHolder;
using kivo::qt::EditToolDispatch;
using kivo::qt::MusicalMainController;
using kivo::qt::QmlController;
using kivo::qt::RetiredControllers;

namespace {

// Ticks in one bar of the demo song. Bar n starts at (n - 1) * kBar there: the bar 6 chosen in a
// tool further down must be stored as 5 * 1920 = 9600.
constexpr std::uint32_t kBar = 1920;
// The longest a QTRY check waits. Those checks return as soon as their condition holds, so a
// generous limit costs time only in a failing run.
constexpr int kWaitMs = 10000;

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
        // The signal is declared in QML and has no C++ member to point at, so it has to be
        // connected by its text. That in turn needs onProbeClosing to be a slot known to moc. The
        // window must exist by now, which the base constructor sees to.
        connect(GetQmlObject(), SIGNAL(probeClosing()), this, SLOT(onProbeClosing()));
    }

    // Goes up only after probeToolClosing has returned, so a value of 1 proves the controller was
    // still usable after its listeners ran.
    int closings = 0;

signals:
    void probeToolClosing();

public slots:
    void onProbeClosing()
    {
        // Directly connected listeners run inside this line, and one of them may let go of this
        // very controller.
        emit probeToolClosing();
        // Must stay after the emission. This write to the object is what a controller deleted too
        // early would trip over; placed before the emission, it would prove nothing.
        ++closings;
    }
};

// An event of each kind whose tool is wired, made in song 1 at bars 2 to 4.
struct ToolKind {
    char code;
    // Builds the event by value with an id the caller picks: a fixed 7 for the dispatch on its
    // own, the editor's suggested id when the event goes into a song.
    std::function<cmn::KivoEvent(std::uint32_t id)> make;
};

const std::vector<ToolKind>& ToolKinds()
{
    // Built at the first call and unchanged until the program ends, so the pointers KindOf hands
    // out stay good. Marker and caesura take a start tick alone; the others run from 3840 to 7680.
    static const std::vector<ToolKind> kinds = {
        {codes::kVamp, [](std::uint32_t id) { return CL::Vamp(2 * kBar, 4 * kBar, id, 3); }},
        {codes::kRepeat, [](std::uint32_t id) { return CL::Repeat(2 * kBar, 4 * kBar, id, 2); }},
        {codes::kCut, [](std::uint32_t id) { return CL::Cut(2 * kBar, 4 * kBar, id, 0); }},
        {codes::kTranspose, [](std::uint32_t id) { return CL::Transpose(2 * kBar, 4 * kBar, id, 2); }},
        {codes::kTempoScale, [](std::uint32_t id) { return CL::TempoScale(2 * kBar, 4 * kBar, id, 1.25); }},
        {codes::kMarker, [](std::uint32_t id) { return CL::Marker(2 * kBar, "Bridge", id); }},
        {codes::kClick, [](std::uint32_t id) { return CL::Click(2 * kBar, 4 * kBar, id, 2); }},
        {codes::kSkip, [](std::uint32_t id) { return CL::Fermata(2 * kBar, 4 * kBar, id, 0); }},
        {codes::kCaesura, [](std::uint32_t id) { return CL::Caesura(2 * kBar, id, 0); }},
    };
    return kinds;
}

// Gives null for a code outside the table. The callers here use the result without a check, so a
// code passed on to them needs a row in ToolKinds first.
const ToolKind* KindOf(char code)
{
    for (const ToolKind& kind : ToolKinds())
        if (kind.code == code)
            return &kind;
    return nullptr;
}

// The main view's tool buttons, the range ones with a start and an end.
struct ViewButton {
    // Looked up by name at run time, so it must match the QML signal exactly. It doubles as the
    // name of the test's data row.
    const char* signal;
    char code;
    bool range;
};

const std::vector<ViewButton>& ViewButtons()
{
    // Holds the same nine codes as ToolKinds, one button for each. The tests rely on that when
    // they walk ToolKinds to see that no other tool opened; a new button needs its kind there too.
    static const std::vector<ViewButton> buttons = {
        {"caesuraButtonPressed", codes::kCaesura, false}, {"markerButtonPressed", codes::kMarker, false},
        {"clickButtonPressed", codes::kClick, true},      {"cutButtonPressed", codes::kCut, true},
        {"skipButtonPressed", codes::kSkip, true},        {"vampButtonPressed", codes::kVamp, true},
        {"transposeButtonPressed", codes::kTranspose, true}, {"tempoButtonPressed", codes::kTempoScale, true},
        {"repeatButtonPressed", codes::kRepeat, true},
    };
    return buttons;
}

// Bars 2 to 4, or bar 2 alone.
bool PressButton(QObject* view, const ViewButton& button)
{
    // Invoking a signal emits it, and on the same thread directly connected slots have run by the
    // time this returns, so callers can look at the held tool at once. The result is false if no
    // signal has that name and those argument types, hence the casts from the unsigned ticks to
    // int.
    return button.range ? QMetaObject::invokeMethod(view, button.signal, Q_ARG(int, int(2 * kBar)),
                                                    Q_ARG(int, int(4 * kBar)))
                        : QMetaObject::invokeMethod(view, button.signal, Q_ARG(int, int(2 * kBar)));
}

QQuickWindow* WindowOf(QmlController* controller)
{
    // Null for no controller as well as for one whose QML object is no window, so a single check
    // of the result covers both.
    return controller ? qobject_cast<QQuickWindow*>(controller->GetQmlObject()) : nullptr;
}

int VisibleWindowsTitled(const QString& title)
{
    int count = 0;
    // A replaced window may still exist here while it waits for deletion. Counting visible ones
    // alone leaves it out, so one open and one retired window of the same title count as 1.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        count += window->isVisible() && window->title() == title ? 1 : 0;
    return count;
}

// A window manager's title bar shows the whole title: the title in a bold
// font of the window's text size leaves room for the bar's buttons and icon.
bool TitleFits(const QQuickWindow* window)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(14);
    font.setBold(true);
    constexpr int kButtonsAndIcon = 100;
    // For example, a window 300 pixels wide passes with a title of up to 200 pixels. The font is
    // fixed by pixel size, so the result does not follow the point size set on the test machine.
    return QFontMetrics(font).horizontalAdvance(window->title()) + kButtonsAndIcon <= window->width();
}

} // namespace

class TestEditToolDispatch : public QObject
{
    Q_OBJECT

private:
    // Declared before window_ and so destroyed after it: the main window is given a pointer to
    // this factory. One factory serves all the tests, so a setting changed in one is seen by the
    // next unless cleanup restores it.
    fixture::QuietPlayerFactory factory_;
    std::unique_ptr<fixture::MainWindowUnderTest> window_;
    // Borrowed from window_, and null outside the stretch between OpenMainWindow and the window's
    // release. The helpers below use it unchecked.
    MusicalMainController* main_ = nullptr;

    std::unique_ptr<ProbeWindowController> MakeProbe(QQmlEngine& engine, const QTemporaryDir& dir)
    {
        const QString path = dir.filePath(QStringLiteral("ProbeWindow.qml"));
        // A test may make two probes from one folder; the second reuses the file written for the
        // first. The QFile closes at the end of this block, so the text is on disk before the
        // controller loads it.
        if (!QFile::exists(path)) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(kProbeWindow);
        }
        return std::make_unique<ProbeWindowController>(&engine, QUrl::fromLocalFile(path));
    }

    void OpenMainWindow()
    {
        window_ = std::make_unique<fixture::MainWindowUnderTest>(&factory_);
        main_ = window_->Controller();
        QVERIFY(main_->GetEditController());
        // The panel shows the log version once it has taken in the player's first song. The wait
        // below compares that text with the player's own version, which tells that the two have
        // met.
        QObject* panel = main_->GetQmlObject()->property("editPanelControl").value<QObject*>();
        // The player's first song change has reached the edit page: a song
        // change after this closes no tool made here.
        QTRY_COMPARE_WITH_TIMEOUT(panel->property("logVersionText").toString(),
                                  QStringLiteral("Log v") + QString::fromStdString(main_->GetPlayer()->GetLogVersion()),
                                  kWaitMs);
        // The notice shown at start is modal: the user closes it first.
        const auto* notice = main_->GetMessageDialogs().Current();
        // Null when there is no dialog or it has no window, and then there is nothing to close.
        // Left open, the modal notice would keep the mouse clicks of the later tests from the main
        // window.
        if (auto* window = notice ? qobject_cast<QQuickWindow*>(notice->GetQmlObject()) : nullptr) {
            window->close();
            QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);
        }
    }

    // This and the next two ask main_ at each call and keep nothing, so a test that loads the show
    // again works on the objects in place after the load.
    EditToolDispatch* Tools() const { return main_->GetEditTools(); }
    kivo::qt::EditController* Edit() const { return main_->GetEditController(); }
    kivo::qt::EditModel* Model() const { return main_->GetEditModel().get(); }

    const cmn::KivoEvent* PanelEvent(char code) const
    {
        // The first event of that code wins, or null if there is none. The pointer is borrowed
        // from the model, so tests copy the event before an edit and look it up again afterwards.
        for (const auto& event : Model()->GetChangeLogPanelEvents())
            if (event->code() == code)
                return event.get();
        return nullptr;
    }

    QQuickWindow* MainWindow() const { return qobject_cast<QQuickWindow*>(main_->GetQmlObject()); }

    // The song's own copy of a new event of that kind, as the edit page
    // hands it on.
    const cmn::KivoEvent* MakeEvent(char code)
    {
        CL::Editor& editor = *main_->GetShowManager()->GetEditor();
        // Asked for the same tick at which the kinds start, 2 * kBar, so that the suggested id
        // fits the event made next.
        const std::uint32_t id = editor.GetSuggestedEventIdAtTick(2 * kBar, code);
        if (!Edit()->onKivoMakeEvent(KindOf(code)->make(id)))
            return nullptr;
        // The event made above was a temporary; the tools are to be opened on the log's copy,
        // found again by code and id. Null means that the edit was refused or the log does not
        // hold it.
        const CL::SongLog* log = editor.GetSongLog(editor.GetSelectedSongNumber());
        return log ? log->Find(static_cast<codes::EventCode>(code), id) : nullptr;
    }

    bool ClickEditBarButton(const char* name) const
    {
        QObject* panel = main_->GetQmlObject()->property("editPanelControl").value<QObject*>();
        auto* button = panel ? panel->findChild<QQuickItem*>(QLatin1String(name)) : nullptr;
        // A hidden or disabled button would swallow the click without a trace, so that is reported
        // as false. True says that the click was sent, not that a tool opened.
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        // The click is given in window coordinates, while the button's size is in its own. A
        // button of 40 by 20 gives its point (20, 10), which is then mapped through its parents.
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(MainWindow(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    QString DialogTitle() const
    {
        // An empty title stands for no dialog, so comparisons need no null check of their own. A
        // closed dialog can still be the current one: the title alone does not tell that it is on
        // screen.
        const auto* dialog = main_->GetMessageDialogs().Current();
        return dialog && dialog->GetQmlObject() ? dialog->GetQmlObject()->property("title").toString() : QString();
    }

private slots:
    void cleanup()
    {
        // Runs after each test row, also after a failed one. The borrowed pointer is cleared
        // before its owner goes, and the click setting returns to what the other tests start from.
        main_ = nullptr;
        window_.reset();
        factory_.audibleClick = true;
    }

    // --- the holders

    void a_replaced_controller_goes_later_and_reaches_nothing()
    {
        // The order of these locals matters: they are destroyed from the last to the first, so the
        // holder goes before its keeper and the engine outlasts the probes made with it.
        QQmlEngine engine;
        QTemporaryDir dir;
        RetiredControllers retired;
        ControllerHolder<ProbeWindowController> holder(retired);

        ProbeWindowController* first = holder.Replace(MakeProbe(engine, dir));
        // A QPointer turns null when its object is deleted, which lets the test ask whether the
        // window and the controller are still alive without touching freed memory.
        QPointer<QObject> firstWindow = first->GetQmlObject();
        QPointer<ProbeWindowController> firstController = first;
        firstWindow->setProperty("visible", true);
        int firstClosings = 0;
        connect(first, &ProbeWindowController::probeToolClosing, this, [&] { ++firstClosings; });

        ProbeWindowController* second = holder.Replace(MakeProbe(engine, dir));
        QCOMPARE(holder.Get(), second);
        // Still there for whatever is running on it, but hidden and cut off.
        QVERIFY(firstController);
        QVERIFY(!firstWindow->property("visible").toBool());
        // Emitted by hand on the retired controller. The count staying at 0 shows that Replace cut
        // the connection made above, not merely that the window never closed.
        emit firstController->probeToolClosing();
        QCOMPARE(firstClosings, 0);
        // Only the first probe waits for deletion; the second is held and must not be in the
        // queue.
        QCOMPARE(retired.Waiting(), std::size_t(1));

        // The deletion needs the event loop, which the waiting macro keeps turning. The checks
        // after it make sure that the second probe was not taken along.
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
        // Releases the controller from within its own signal, the case in which an immediate
        // delete would pull the object away from under onProbeClosing.
        connect(probe, &ProbeWindowController::probeToolClosing, this, [&] { holder.Release(); });
        auto* window = qobject_cast<QQuickWindow*>(probe->GetQmlObject());
        QVERIFY(window);
        window->show();

        // The controller counts after its emission: deleted inside it, the
        // sanitizer stops here.
        window->close();
        // The holder is empty at once although the controller lives on. Letting go and deleting
        // are two separate steps.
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
            // The keeper is declared before the holder, so at the closing brace the holder ends
            // first and still finds its keeper alive.
            RetiredControllers retired;
            ControllerHolder<ProbeWindowController> holder(retired);
            watched = holder.Replace(MakeProbe(engine, dir));
        }
        // Without a turn of the event loop.
        QVERIFY(!watched);
    }

    // --- dispatch on its own inputs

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
        // Set before the dispatch is made, so that the row for the OSC code meets a dispatch with
        // OSC off from the start.
        factory_.oscEnable = false;
        fixture::LoneToolDispatch lone(factory_);
        cmn::KivoEvent event(code, 0, kBar, 2 * kBar);
        // Counted after the dispatch exists, so its own windows belong to the baseline. Hidden
        // windows count as well, so a tool that was created but not shown would also be noticed.
        const int windowsBefore = QGuiApplication::topLevelWindows().size();
        lone.tools.onEditButton(&event);
        // A null event has to be ignored just as a code without a tool is.
        lone.tools.onEditButton(nullptr);
        QCOMPARE(lone.tools.HeldTool(code), nullptr);
        QCOMPARE(QGuiApplication::topLevelWindows().size(), windowsBefore);
        QCOMPARE(lone.errors.count(), 0);
    }

    void each_code_opens_its_tool_on_the_event_data()
    {
        QTest::addColumn<char>("code");
        for (const ToolKind& kind : ToolKinds())
            QTest::newRow(QByteArray(1, kind.code).constData()) << kind.code;
    }

    void each_code_opens_its_tool_on_the_event()
    {
        QFETCH(char, code);
        fixture::LoneToolDispatch lone(factory_);
        const cmn::KivoEvent event = KindOf(code)->make(7);
        lone.tools.onEditButton(&event);

        QQuickWindow* window = WindowOf(lone.tools.HeldTool(code));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->property("isEdit").toBool());
        QVERIFY2(TitleFits(window), qPrintable(window->title()));
        QCOMPARE(window->property("eventId").toString(), QString::number(event.EventId()));
        // Skips the code under test and asks the other eight, so an event that also opened a
        // second tool fails here.
        for (const ToolKind& other : ToolKinds())
            QVERIFY(other.code == code || !lone.tools.HeldTool(other.code));
        QCOMPARE(lone.errors.count(), 0);
    }

    void the_view_buttons_open_their_tools_data()
    {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < ViewButtons().size(); ++i)
            QTest::newRow(ViewButtons()[i].signal) << int(i);
    }

    // Each relayed button opens a new event's window of its own tool alone.
    void the_view_buttons_open_their_tools()
    {
        QFETCH(int, index);
        const ViewButton& button = ViewButtons()[std::size_t(index)];
        fixture::LoneToolDispatch lone(factory_);
        QVERIFY(PressButton(lone.View(), button));
        QQuickWindow* window = WindowOf(lone.tools.HeldTool(button.code));
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // The same tools open from a button as from an event; this flag tells the two apart, and
        // it has to be false because no event exists yet.
        QVERIFY(!window->property("isEdit").toBool());
        QVERIFY2(TitleFits(window), qPrintable(window->title()));
        for (const ToolKind& other : ToolKinds())
            QVERIFY(other.code == button.code || !lone.tools.HeldTool(other.code));
        QCOMPARE(lone.errors.count(), 0);
    }

    void the_click_notice_without_an_audible_click()
    {
        factory_.audibleClick = false;
        fixture::LoneToolDispatch lone(factory_);
        const QString title = QStringLiteral("About Click in ") + factory_.productName;
        const auto pressClick = [&lone] {
            QVERIFY(QMetaObject::invokeMethod(lone.View(), "clickButtonPressed", Q_ARG(int, int(2 * kBar)),
                                              Q_ARG(int, int(4 * kBar))));
            QVERIFY(WindowOf(lone.tools.HeldTool(codes::kClick)));
        };

        // Opened on an existing click: no notice.
        const cmn::KivoEvent click = KindOf(codes::kClick)->make(7);
        lone.tools.onEditButton(&click);
        QVERIFY(WindowOf(lone.tools.HeldTool(codes::kClick)));
        // Compared with the notice's title instead of an empty one, since this check is not
        // concerned with other dialogs.
        QVERIFY(lone.DialogTitle() != title);

        pressClick();
        QCOMPARE(lone.DialogTitle(), title);
        QQuickWindow* notice = lone.DialogWindow();
        QVERIFY(notice->isVisible());
        // Compares with the dispatch's own constant. The next check looks for U+2060, the
        // invisible word joiner, which forbids a line break after the bar.
        QCOMPARE(notice->property("text").toString(), QString::fromUtf8(EditToolDispatch::kClickNoticeText));
        QVERIFY(notice->property("text").toString().contains(QStringLiteral("Pel|\u2060lora")));
        QVERIFY(notice->property("showCheckbox").toBool());
        QCOMPARE(notice->property("okCheckboxString").toString(), QStringLiteral("Acknowledge"));

        // Shown again at the next opening until the user ticks the box.
        notice->close();
        pressClick();
        // Fetched anew, because the second opening may have made another dialog; the earlier
        // pointer is not to be relied on after the close.
        notice = lone.DialogWindow();
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(lone.DialogTitle(), title);
        const fixture::ToolWindow noticeWindow(notice);
        QQuickItem* neverShow = noticeWindow.Find("neverShowBox");
        QVERIFY(neverShow);
        // Ticking the box is not enough by itself: the dialog is then accepted as with its OK
        // button, whereas the plain close further up left the notice coming back.
        neverShow->setProperty("checked", true);
        QVERIFY(QMetaObject::invokeMethod(notice, "acceptDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), kWaitMs);

        // Made, but never shown again.
        pressClick();
        QCOMPARE(lone.DialogTitle(), title);
        QVERIFY(!lone.DialogWindow()->isVisible());
    }

    void no_click_notice_with_an_audible_click()
    {
        fixture::LoneToolDispatch lone(factory_);
        // Guards the starting point: an earlier test turns this off in the shared factory, and
        // cleanup must have turned it on again.
        QVERIFY(factory_.audibleClick);
        const QString before = lone.DialogTitle();
        QVERIFY(QMetaObject::invokeMethod(lone.View(), "clickButtonPressed", Q_ARG(int, int(2 * kBar)),
                                          Q_ARG(int, int(4 * kBar))));
        QVERIFY(WindowOf(lone.tools.HeldTool(codes::kClick)));
        QCOMPARE(lone.DialogTitle(), before);
    }

    // --- dispatch through the main window: the view's and the edit page's wiring

    // The main view's buttons reach their tools; opened on a new event, a
    // change of nothing existing, the flags stay.
    void the_main_views_buttons_reach_their_tools()
    {
        OpenMainWindow();
        for (const ViewButton& button : ViewButtons()) {
            QVERIFY2(PressButton(main_->GetQmlObject(), button), button.signal);
            QQuickWindow* window = WindowOf(Tools()->HeldTool(button.code));
            QVERIFY2(window && window->isVisible(), button.signal);
            QVERIFY(!window->property("isEdit").toBool());
            QVERIFY(!Model()->NeedsSave());
            // Clears the round's tool so that the next button starts with no window open. The
            // flags are checked before this, while the tool is still open.
            Tools()->CloseAll();
        }
    }

    void cut_pressed_twice_leaves_one_window()
    {
        OpenMainWindow();
        // A real mouse click needs a window that is on screen, so the test waits for exposure
        // before it clicks the edit bar.
        QVERIFY(QTest::qWaitForWindowExposed(MainWindow(), kWaitMs));
        QVERIFY(ClickEditBarButton("cutButton"));
        QPointer<QmlController> first = Tools()->HeldTool(codes::kCut);
        QVERIFY(first);
        QPointer<QQuickWindow> firstWindow = WindowOf(first);
        QVERIFY(firstWindow && firstWindow->isVisible());
        QCOMPARE(firstWindow->title(), QStringLiteral("Create Cut"));

        // The modal cut window keeps the mouse from the main window: the
        // second press comes as the view raises it.
        QVERIFY(QMetaObject::invokeMethod(main_->GetQmlObject(), "cutButtonPressed", Q_ARG(int, int(kBar)),
                                          Q_ARG(int, int(3 * kBar))));
        QmlController* second = Tools()->HeldTool(codes::kCut);
        // The first controller is still waiting for deletion here, so its address cannot have been
        // reused and differing pointers do mean two controllers.
        QVERIFY(second && second != first);
        QVERIFY(WindowOf(second)->isVisible());
        QCOMPARE(VisibleWindowsTitled(QStringLiteral("Create Cut")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!first && !firstWindow, kWaitMs);

        // The one left closes as a user closes it, and goes.
        QPointer<QmlController> last = second;
        WindowOf(second)->close();
        // Checked without a wait: the dispatch forgets the tool during the close itself, and only
        // the deletion is left to the event loop.
        QVERIFY(!Tools()->HeldTool(codes::kCut));
        QTRY_VERIFY_WITH_TIMEOUT(!last, kWaitMs);
        QCOMPARE(VisibleWindowsTitled(QStringLiteral("Create Cut")), 0);
    }

    void a_double_click_opens_the_tool_of_the_event_clicked()
    {
        OpenMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(MainWindow(), kWaitMs));
        const cmn::KivoEvent* cut = MakeEvent(codes::kCut);
        QVERIFY(cut);
        // A copy to compare with, so the search below and the last check do not depend on the log
        // keeping its event at the same address.
        const cmn::KivoEvent clicked = *cut;
        const kivo::qt::TimelineEntry* entry = nullptr;
        for (const auto& item : main_->GetTimeline()->Regions())
            if (item->GetEvent() && *item->GetEvent() == clicked)
                entry = item.get();
        QVERIFY(entry);
        // the user points at it first
        QQuickItem* region = fixture::HoverEntry(MainWindow(), *main_->GetTimeline(), *entry);
        QVERIFY(region);
        // The region may still be growing into place. The wait makes sure it has a real width, so
        // that its centre lies inside it.
        QTRY_VERIFY_WITH_TIMEOUT(region->isVisible() && region->width() > 4, kWaitMs);
        const QPointF centre = region->mapToScene(QPointF(region->width() / 2, region->height() / 2));
        QVERIFY(QRectF(QPointF(0, 0), MainWindow()->size()).contains(centre));

        QTest::mouseDClick(MainWindow(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QQuickWindow* window = nullptr;
        // The assignment is evaluated again at each try, so window ends up as the held tool's
        // window once there is one. The extra parentheses mark it as intended.
        QTRY_VERIFY_WITH_TIMEOUT((window = WindowOf(Tools()->HeldTool(codes::kCut))), kWaitMs);
        QVERIFY(window->property("isEdit").toBool());
        QCOMPARE(window->title(), QStringLiteral("Edit Cut"));
        QCOMPARE(window->property("eventId").toString(), QString::number(clicked.EventId()));
    }

    void open_tools_close_when_what_they_were_made_for_goes_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("song change") << "song";
        QTest::newRow("show load") << "show";
        QTest::newRow("window closed") << "window";
    }

    // Run under the sanitizers: a tool left behind reaches a gone edit page
    // or player.
    void open_tools_close_when_what_they_were_made_for_goes()
    {
        QFETCH(QString, what);
        OpenMainWindow();
        const cmn::KivoEvent* event = MakeEvent(codes::kCut);
        QVERIFY(event);
        main_->onEditButton(event);
        QPointer<QmlController> tool = Tools()->HeldTool(codes::kCut);
        QPointer<QQuickWindow> window = WindowOf(tool);
        QVERIFY(window && window->isVisible());

        if (what == QLatin1String("song")) {
            main_->NextSong_();
            // The song change reaches the tools through the event loop and so needs a wait. The
            // show load below is checked at once, since the tools must be gone when the call
            // returns.
            QTRY_VERIFY_WITH_TIMEOUT(!Tools()->HeldTool(codes::kCut), kWaitMs);
            QCOMPARE(main_->GetPlayer()->GetCurrentSongNumber(), std::string("2"));
        } else if (what == QLatin1String("show")) {
            main_->LoadCurrentShow_();
            QVERIFY(!Tools()->HeldTool(codes::kCut));
            QVERIFY(main_->GetEditController());
        } else {
            QSignalSpy closing(main_, &MusicalMainController::Closing);
            MainWindow()->close();
            QCOMPARE(closing.count(), 1);
            // The window's owner lets it go, as the application's end does.
            window_.reset();
            main_ = nullptr;
            // No wait here: once the main window is destroyed, nothing may be left for a later
            // turn of the event loop. The test returns because the checks below need main_.
            QVERIFY(!tool);
            QVERIFY(!window);
            return;
        }
        // The deletion may already have happened or may still be due; in both cases nothing of the
        // old tool may be visible.
        QVERIFY(!window || !window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!tool && !window, kWaitMs);
        // The new song or show opens tools of its own.
        QVERIFY(QMetaObject::invokeMethod(main_->GetQmlObject(), "cutButtonPressed", Q_ARG(int, 0),
                                          Q_ARG(int, int(kBar))));
        QVERIFY(WindowOf(Tools()->HeldTool(codes::kCut)));
    }

    void a_change_in_an_opened_tool_refreshes_the_edit_page()
    {
        OpenMainWindow();
        const cmn::KivoEvent* event = MakeEvent(codes::kCut);
        QVERIFY(event);
        // Taken before the edit, which may replace the log's event; the id is compared afterwards.
        const cmn::KivoEvent before = *event;
        // As after a save: only the change made in the tool marks the log.
        Model()->SetNeedsSave(false);
        Model()->SetNeedsUpload(false);
        main_->onEditButton(event);
        QQuickWindow* window = WindowOf(Tools()->HeldTool(codes::kCut));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, kWaitMs));

        // The user moves the end to bar 6 and confirms.
        const fixture::ToolWindow tool(window);
        QVERIFY(tool.Choose("outBarInput", QStringLiteral("6")));
        tool.Click("okButton");
        QTRY_VERIFY_WITH_TIMEOUT(!Tools()->HeldTool(codes::kCut), kWaitMs);
        QVERIFY(Model()->NeedsSave());
        QVERIFY(Model()->NeedsUpload());
        const cmn::KivoEvent* listed = PanelEvent(codes::kCut);
        QVERIFY(listed);
        // The same id with a new end shows that the event itself was changed and no second one
        // added.
        QCOMPARE(listed->EventId(), before.EventId());
        QCOMPARE(listed->end(), 5 * kBar);
    }

    // --- refused edits

    void a_refused_value_change_is_reported_and_keeps_the_flags()
    {
        OpenMainWindow();
        const cmn::KivoEvent* vamp = PanelEvent(codes::kVamp);
        QVERIFY(vamp);
        // The edits take this copy, which stays as it was while the log changes.
        const cmn::KivoEvent held = *vamp;
        QVERIFY(!Model()->NeedsSave());
        QVERIFY(!Model()->NeedsUpload());

        // A vamp count below 0 is refused.
        QVERIFY(!Edit()->onKivoEditEventIntValues(held, -3));
        QCOMPARE(DialogTitle(), QStringLiteral("Edit Failed"));
        // The call that follows a tool's edits. After a refusal it must find nothing to mark, or
        // the show would ask to be saved without a change.
        main_->onEditValueUpdated();
        QVERIFY(!Model()->NeedsSave());
        QVERIFY(!Model()->NeedsUpload());
        // The flags could be right while the editor still recorded a step, so the undo history is
        // checked too.
        QVERIFY(!main_->GetShowManager()->GetEditor()->CanUndo());
    }

    void a_request_the_tool_cannot_place_is_reported_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<char>("code");
        QTest::addColumn<QString>("request");
        QTest::newRow("marker") << "markerButtonPressed" << char(codes::kMarker) << "onMarkerCreationRequest";
        QTest::newRow("repeat") << "repeatButtonPressed" << char(codes::kRepeat) << "onRepeatCreationRequest";
    }

    void a_request_the_tool_cannot_place_is_reported()
    {
        QFETCH(QString, button);
        QFETCH(char, code);
        QFETCH(QString, request);
        OpenMainWindow();
        const QByteArray signal = button.toLatin1();
        // The marker takes one tick and a text; the repeat takes two ticks and a count. This picks
        // the argument list for the button as well as for the request.
        const bool range = code != codes::kMarker;
        const bool pressed = range ? QMetaObject::invokeMethod(main_->GetQmlObject(), signal.constData(),
                                                               Q_ARG(int, int(kBar)), Q_ARG(int, int(2 * kBar)))
                                   : QMetaObject::invokeMethod(main_->GetQmlObject(), signal.constData(),
                                                               Q_ARG(int, int(kBar)));
        QVERIFY(pressed);
        QmlController* tool = Tools()->HeldTool(code);
        QVERIFY(tool);
        const QByteArray slot = request.toLatin1();
        // Bar 99 is past the demo song's end.
        const bool sent = range ? QMetaObject::invokeMethod(tool, slot.constData(), Q_ARG(QString, QStringLiteral("99")),
                                                            Q_ARG(int, 1), Q_ARG(QString, QStringLiteral("99")),
                                                            Q_ARG(int, 1), Q_ARG(int, 2))
                                : QMetaObject::invokeMethod(tool, slot.constData(), Q_ARG(QString, QStringLiteral("99")),
                                                            Q_ARG(int, 1), Q_ARG(QString, QStringLiteral("Coda")));
        // True tells that the slot exists with these argument types, not that the request was
        // accepted; the refusal shows in the dialog.
        QVERIFY(sent);
        QTRY_COMPARE_WITH_TIMEOUT(DialogTitle(), QStringLiteral("Edit Failed"), kWaitMs);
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
        // Refused after the range was accepted. The failure must not undo the first edit or keep
        // it from being marked.
        QVERIFY(!Edit()->onKivoEditEventIntValues(held, -3));
        main_->onEditValueUpdated();
        QVERIFY(Model()->NeedsSave());
        QVERIFY(Model()->NeedsUpload());
        const cmn::KivoEvent* moved = PanelEvent(codes::kVamp);
        QVERIFY(moved);
        QCOMPARE(moved->start(), held.start() + kBar);
    }
};

// Supplies main with the Qt application object that the windows need. The moc file is included
// below because classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestEditToolDispatch)
#include "tst_edit_tool_dispatch.moc"
