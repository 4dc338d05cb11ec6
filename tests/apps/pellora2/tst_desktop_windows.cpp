// Every window a user can open, on a virtual desktop with a window manager:
// opened through the menu, its shortcut or its edit-bar button, each must lie
// on the screen with its title bar and in front, be at least as large as its
// content (also in the size limits it gives the window manager), show its
// controls, and close on a mouse click on its own Close or Cancel button.
// Clicks and keys go through the X server and the window manager. Each window
// is kept as a screenshot under $KIVO_TEST_OUTPUT_DIR/desktop_windows/<screen>/
// (.../varied/<screen>/ on the varied show, which KIVO_DESKTOP_SHOW=varied
// installs instead of the demo show).
#include "desktop_app.h"
#include "desktop_user.h"
#include "quick_scan.h"
#include "scene_graph_choice.h"
#include "window_checks.h"
#include "x_desktop.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QScreen>
#include <QTemporaryDir>
#include <QtMath>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)
// the product's module, with the acknowledgements text
Q_IMPORT_QML_PLUGIN(com_velmoraworks_pellora2_uiPlugin)

using fixture::kDesktopWaitMs;
using fixture::WindowChecks;
using fixture::XDesktop;
using fixture::XWindowState;
namespace scan = fixture::quick_scan;

namespace {

// For the window manager's and Qt's views of a window to agree, and for a
// window to draw.
constexpr int kAgreeMs = 3000;

// What a row looks at: a window of its own, a popup inside the main window
// or the main window itself.
enum class Kind { Window, Popup, Main };

fixture::FixtureShow ShowUnderTest()
{
    return qEnvironmentVariable("KIVO_DESKTOP_SHOW") == QLatin1String("varied") ? fixture::FixtureShow::Varied
                                                                                : fixture::FixtureShow::Demo;
}

QString FileNameOf(const QString& tag)
{
    return tag.toLower().replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
}

// Its title, or the text of its content, starts with `text`.
bool ShowsText(QQuickWindow* window, const QString& text)
{
    if (window->property("title").toString().startsWith(text))
        return true;
    const QList<QQuickItem*> children = window->contentItem()->childItems();
    return std::any_of(children.begin(), children.end(),
                       [&text](QQuickItem* child) { return child->property("text").toString().startsWith(text); });
}

// A vamp whose end comes before its start in the last song: loading the
// change log repairs it and warns about it in a window of its own.
void AddInvertedLoop(const fixture::UserFolder& folder)
{
    QFile file(folder.ChangeLogPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray songs = root.value(QStringLiteral("songs")).toArray();
    QVERIFY(!songs.isEmpty());
    QJsonObject last = songs.last().toObject();
    QJsonArray events = last.value(QStringLiteral("events")).toArray();
    events.append(QJsonObject{{"code", "M"}, {"id", 90}, {"start", 4000}, {"end", 2000}, {"int", 0},
                              {"float", 0.0}, {"text", ""}, {"versionTarget", 0}});
    last.insert(QStringLiteral("events"), events);
    songs.replace(songs.size() - 1, last);
    root.insert(QStringLiteral("songs"), songs);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
}

// Each shown window draws a new frame, so a screenshot shows no part of a
// window that has gone and the window manager uncovered.
void DrawAfresh()
{
    for (QQuickWindow* window : scan::VisibleWindows()) {
        bool drawn = false;
        QObject context;
        QObject::connect(window, &QQuickWindow::frameSwapped, &context, [&drawn] { drawn = true; });
        window->update();
        (void)QTest::qWaitFor([&drawn] { return drawn; }, kAgreeMs);
    }
}

// Waits until the window manager shows and frames the window, the window
// has laid itself out and Qt agrees with the X server where it is.
bool Placed(QQuickWindow* window, XWindowState* state)
{
    if (!QTest::qWaitForWindowExposed(window, kDesktopWaitMs))
        return false;
    const WId id = window->winId();
    const auto framed = [&] {
        *state = XDesktop::State(id);
        return state->viewable && state->framed;
    };
    if (!QTest::qWaitFor(framed, kDesktopWaitMs) || !QQuickTest::qWaitForPolish(window, kDesktopWaitMs))
        return false;
    // A window that moves or resizes itself after showing settles here; one
    // that never agrees is measured as the X server has it.
    (void)QTest::qWaitFor(
        [&] {
            *state = XDesktop::State(id);
            return state->client == window->geometry();
        },
        kAgreeMs);
    return state->viewable;
}

// The main window's client area as the X server shows it now.
QImage ShownClientArea(QQuickWindow* window, const QString& path)
{
    const XWindowState state = XDesktop::State(window->winId());
    if (!state.viewable || !XDesktop::Screenshot(path))
        return {};
    return QImage(path).copy(state.client);
}

// Waits until the timeline's zoom has ended and what the window shows
// stays the same over a few frames (the beat lines' fades have ended), and
// returns that.
QImage SettledClientArea(QQuickWindow* window, QObject* zoom, const QString& path)
{
    (void)QTest::qWaitFor([zoom] { return !zoom->property("running").toBool(); }, kDesktopWaitMs);
    QImage last = ShownClientArea(window, path);
    (void)QTest::qWaitFor(
        [&] {
            DrawAfresh();
            QTest::qWait(100);
            QImage now = ShownClientArea(window, path);
            const bool same = now == last;
            last = std::move(now);
            return same && !last.isNull();
        },
        kDesktopWaitMs);
    return last;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestDesktopWindows : public QObject
{
    Q_OBJECT

private:
    // The window a row checks and, for a popup, its item in that window.
    struct Target
    {
        QPointer<QQuickWindow> window;
        QPointer<QQuickItem> popupItem;
        WId id = 0;

        QQuickItem* Root() const { return popupItem ? popupItem.data() : window->contentItem(); }
        bool Closed() const
        {
            if (popupItem)
                return !scan::IsOpen(scan::PopupOf(popupItem));
            if (window && window->isVisible())
                return false;
            return !XDesktop::State(id).viewable;
        }
    };

    enum class StartWindows { Close, Keep };

    QQuickWindow* Main() const { return app_->MainWindow(); }
    static QString ProductName() { return fixture::QuietPlayerFactory().productName; }

    QQuickWindow* NewWindow(const QList<QQuickWindow*>& before) const
    {
        for (QQuickWindow* window : scan::VisibleWindows())
            if (window != Main() && !before.contains(window))
                return window;
        return nullptr;
    }

    QQuickItem* NewPopupItem(const QList<QQuickItem*>& before) const
    {
        for (QQuickItem* item : scan::OpenPopupItems(Main()))
            if (!before.contains(item))
                return item;
        return nullptr;
    }

    // The window the row's steps opened, or the one the start did.
    Target Find(Kind kind, const QStringList& steps, const QList<QQuickWindow*>& windowsBefore,
                const QList<QQuickItem*>& popupsBefore) const
    {
        Target target;
        if (kind == Kind::Main) {
            target.window = Main();
        } else if (kind == Kind::Popup) {
            (void)QTest::qWaitFor([&] { return (target.popupItem = NewPopupItem(popupsBefore)) != nullptr; },
                                  kDesktopWaitMs);
            if (target.popupItem)
                target.window = Main();
        } else if (!steps.isEmpty() && steps.first().startsWith(QLatin1String("atStart:"))) {
            const QString text = steps.first().section(QLatin1Char(':'), 1);
            for (const auto& window : startupWindows_)
                if (window && window->isVisible() && ShowsText(window, text))
                    target.window = window;
        } else {
            (void)QTest::qWaitFor([&] { return (target.window = NewWindow(windowsBefore)) != nullptr; },
                                  kDesktopWaitMs);
        }
        if (target.window)
            target.id = target.window->winId();
        return target;
    }

    void SaveScreenshot(const QString& tag, QStringList& problems) const
    {
        if (shots_.isEmpty())
            return;
        DrawAfresh();
        const QString path = QDir(shots_).filePath(FileNameOf(tag) + QStringLiteral(".png"));
        if (!XDesktop::Screenshot(path))
            problems << QStringLiteral("no screenshot: ") + XDesktop::LastFailure();
    }

    // Closes, as the program would, every window but the main one (and the
    // windows of the start while their rows are still to come) and every
    // popup of the main window.
    void CloseLeftovers(StartWindows start) const
    {
        QList<QQuickWindow*> kept{Main()};
        if (start == StartWindows::Keep)
            for (const auto& window : startupWindows_)
                kept << window;
        for (QQuickWindow* window : scan::VisibleWindows()) {
            if (kept.contains(window))
                continue;
            window->close();
            if (window->isVisible())
                window->hide();
        }
        for (QQuickItem* item : scan::OpenPopupItems(Main()))
            QMetaObject::invokeMethod(scan::PopupOf(item), "close");
        if (QObject* menu = Main()->findChild<QObject*>(QStringLiteral("mainMenu")); scan::IsOpen(menu))
            QMetaObject::invokeMethod(menu, "dismiss");
        const auto onlyKept = [&kept] {
            const QList<QQuickWindow*> shown = scan::VisibleWindows();
            return std::all_of(shown.begin(), shown.end(), [&kept](QQuickWindow* w) { return kept.contains(w); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(onlyKept(), kDesktopWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(scan::OpenPopupItems(Main()).isEmpty(), kDesktopWaitMs);
    }

    std::unique_ptr<fixture::DesktopApp> app_;
    std::unique_ptr<fixture::DesktopUser> user_;
    std::unique_ptr<WindowChecks> checks_;
    QList<QPointer<QQuickWindow>> startupWindows_;
    QString shots_;

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "needs an X display with a window manager: run it through cmake/kivo_desktop_run.sh");
        QVERIFY2(XDesktop::WindowManagerRunning(), qPrintable(XDesktop::LastFailure()));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QString out = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
        if (!out.isEmpty()) {
            const bool varied = ShowUnderTest() == fixture::FixtureShow::Varied;
            const QString show = varied ? QStringLiteral("varied/") : QString();
            shots_ = QDir(out).filePath(QStringLiteral("desktop_windows/") + show
                                        + WindowChecks::Describe(screen.size()));
            QVERIFY(QDir().mkpath(shots_));
        }

        // As the application's start chooses it, before any window: the
        // virtual display's OpenGL is Mesa's software rasteriser, so every
        // window is drawn by the software scene graph.
        const kivo::qt::SceneGraphChoice sceneGraph = kivo::qt::SceneGraphChoice::ForThisMachine();
        sceneGraph.Apply();
        QVERIFY2(sceneGraph.Software(), qPrintable(sceneGraph.Reason()));

        app_ = std::make_unique<fixture::DesktopApp>(AddInvertedLoop, ShowUnderTest());
        // The main window follows the file check, which runs off the GUI thread.
        QTRY_VERIFY_WITH_TIMEOUT(Main(), kDesktopWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(Main(), kDesktopWaitMs));
        QCOMPARE(Main()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        user_ = std::make_unique<fixture::DesktopUser>(Main());
        checks_ = std::make_unique<WindowChecks>(screen, *user_);
        // What the start shows besides the main window: the rehearsal notice
        // and the change log's warning.
        (void)QTest::qWaitFor([] { return scan::VisibleWindows().size() > 2; }, kAgreeMs);
        for (QQuickWindow* window : scan::VisibleWindows())
            if (window != Main())
                startupWindows_ << window;
    }

    void cleanupTestCase()
    {
        checks_.reset();
        user_.reset();
        app_.reset();
    }

    // What a failed row left open goes, so the next row starts on the main
    // window and what the start opened.
    void cleanup() { CloseLeftovers(StartWindows::Keep); }

    void window_on_screen_and_closed_by_mouse_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<Kind>("kind");
        // Empty: the title bar's close button, for a window without one.
        QTest::addColumn<QString>("closeButton");
        QTest::addColumn<bool>("dropDowns");

        const QString about = QStringLiteral("menu:Help/About ") + ProductName() + QStringLiteral("...");
        QTest::newRow("rehearsal notice") << QStringList{QStringLiteral("atStart:Welcome to")} << Kind::Window
                                          << QStringLiteral("OK") << false;
        QTest::newRow("change-log warning") << QStringList{QStringLiteral("atStart:We have detected")}
                                            << Kind::Window << QStringLiteral("OK") << false;
        QTest::newRow("main window") << QStringList{} << Kind::Main << QString() << false;
        QTest::newRow("About") << QStringList{about} << Kind::Popup << QStringLiteral("Close") << false;
        QTest::newRow("Acknowledgements") << QStringList{about, QStringLiteral("button:Acknowledgments")}
                                          << Kind::Window << QStringLiteral("Close") << false;
        QTest::newRow("Jump to Bar") << QStringList{QStringLiteral("key:ctrl+b")} << Kind::Popup
                                     << QStringLiteral("Cancel") << false;
        QTest::newRow("Export Event Log") << QStringList{QStringLiteral("menu:File/Export Event Log...")}
                                          << Kind::Popup << QStringLiteral("Cancel") << false;
        QTest::newRow("Event Log Manager") << QStringList{QStringLiteral("menu:File/View Past Logs...")}
                                           << Kind::Window << QString() << false;
        QTest::newRow("Download Latest Log") << QStringList{QStringLiteral("menu:File/Download Latest Log")}
                                             << Kind::Window << QStringLiteral("OK") << false;
        QTest::newRow("MIDI Manager") << QStringList{QStringLiteral("key:ctrl+shift+m")} << Kind::Window
                                      << QStringLiteral("Close") << false;
        const struct { const char* name; const char* button; } tools[] = {
            {"Caesura", "caesuraButton"},  {"Click", "clickButton"},         {"Cut", "cutButton"},
            {"Marker", "markerButton"},    {"Repeat", "repeatButton"},       {"Skip", "skipButton"},
            {"Tempo", "tempoScaleButton"}, {"Transpose", "transposeButton"}, {"Vamp", "vampButton"},
        };
        for (const auto& tool : tools)
            QTest::newRow(qPrintable(QString::fromLatin1(tool.name) + QStringLiteral(" tool")))
                << QStringList{QStringLiteral("bar:") + QLatin1String(tool.button)} << Kind::Window
                << QStringLiteral("Cancel") << true;
        // What saving and sharing an edit report; a marker needs a name.
        const QStringList edit{QStringLiteral("bar:markerButton"), QStringLiteral("type:Bridge"),
                               QStringLiteral("button:OK")};
        QTest::newRow("Save Edits") << edit + QStringList{QStringLiteral("menu:File/Save Edits")} << Kind::Window
                                    << QStringLiteral("OK") << false;
        QTest::newRow("Share Edits") << edit + QStringList{QStringLiteral("menu:File/Share Edits")} << Kind::Window
                                     << QStringLiteral("OK") << false;
        // After an edit, quitting asks first.
        QTest::newRow("Unsaved Changes") << edit + QStringList{QStringLiteral("menu:File/Quit ") + ProductName()}
                                         << Kind::Window << QStringLiteral("Cancel") << false;
        if (ShowUnderTest() != fixture::FixtureShow::Varied)
            return;
        // The tools with their bar and beat lists in each meter, the song
        // chosen in the song list; the ten-minute song's lists are long.
        using Varied = kivo::demo::VariedShowWriter;
        const struct { const char* name; const char* song; const char* button; } songTools[] = {
            {"Click tool in 5/4", Varied::fiveFour, "clickButton"},
            {"Vamp tool in 5/4", Varied::fiveFour, "vampButton"},
            {"Click tool in 7/8", Varied::sevenEight, "clickButton"},
            {"Marker tool in 7/8", Varied::sevenEight, "markerButton"},
            {"Tempo tool in the song that slows", Varied::changes, "tempoScaleButton"},
            {"Cut tool in the ten-minute song", Varied::tenMinutes, "cutButton"},
            {"Jump to Bar in the ten-minute song", Varied::tenMinutes, nullptr},
        };
        QTest::newRow("main window on the long title") << QStringList{QStringLiteral("song:") + Varied::longTitle}
                                                       << Kind::Main << QString() << false;
        for (const auto& tool : songTools) {
            const QString select = QStringLiteral("song:") + QLatin1String(tool.song);
            if (tool.button)
                QTest::newRow(tool.name) << QStringList{select, QStringLiteral("bar:") + QLatin1String(tool.button)}
                                         << Kind::Window << QStringLiteral("Cancel") << true;
            else
                QTest::newRow(tool.name) << QStringList{select, QStringLiteral("key:ctrl+b")} << Kind::Popup
                                         << QStringLiteral("Cancel") << false;
        }
    }

    void window_on_screen_and_closed_by_mouse()
    {
        QFETCH(QStringList, steps);
        QFETCH(Kind, kind);
        QFETCH(QString, closeButton);
        QFETCH(bool, dropDowns);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());

        // A row run alone still finds the windows of the start open.
        if (steps.isEmpty() || !steps.first().startsWith(QLatin1String("atStart:"))) {
            CloseLeftovers(StartWindows::Close);
            if (QTest::currentTestFailed())
                return;
        }
        const QList<QQuickWindow*> windowsBefore = scan::VisibleWindows();
        const QList<QQuickItem*> popupsBefore = scan::OpenPopupItems(Main());
        for (const QString& step : steps) {
            QString why;
            QVERIFY2(user_->RunStep(step, &why), qPrintable(QStringLiteral("%1: %2: %3").arg(tag, step, why)));
        }
        const Target target = Find(kind, steps, windowsBefore, popupsBefore);
        QVERIFY2(target.window, qPrintable(tag + QStringLiteral(": no such window open")));
        XWindowState state;
        QVERIFY2(Placed(target.window, &state),
                 qPrintable(tag + QStringLiteral(": the window manager did not show it: ") + XDesktop::LastFailure()));

        QStringList problems;
        SaveScreenshot(tag, problems);
        WindowChecks::InFront(target.id, state, problems);
        if (target.popupItem)
            checks_->Popup(target.popupItem, state, problems);
        else
            checks_->Window(target.window, state, problems);
        if (dropDowns)
            checks_->DropDowns(target.window, state, problems);
        if (kind != Kind::Main)
            checks_->ClosedByMouse(target.Root(), closeButton, state, [&target] { return target.Closed(); },
                                   problems);
        QVERIFY2(problems.isEmpty(),
                 qPrintable(tag + QStringLiteral(":\n    ") + problems.join(QStringLiteral("\n    "))));
    }

    // The ruler's lines belong to the timeline: zooming changes nothing the
    // window shows above it (the menu, the tabs, the transport and the
    // banner), as the X server shows it under the window manager.
    void zooming_leaves_the_window_above_the_timeline_data()
    {
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("out twice, in three times")
            << QStringList{QStringLiteral("minus"), QStringLiteral("minus"), QStringLiteral("equal"),
                           QStringLiteral("equal"), QStringLiteral("equal")};
        QTest::newRow("in twice, out twice")
            << QStringList{QStringLiteral("equal"), QStringLiteral("equal"), QStringLiteral("minus"),
                           QStringLiteral("minus")};
    }

    void zooming_leaves_the_window_above_the_timeline()
    {
        QFETCH(QStringList, keys);

        CloseLeftovers(StartWindows::Close);
        if (QTest::currentTestFailed())
            return;
        auto* timeline = Main()->property("timelineControl").value<QQuickItem*>();
        QVERIFY(timeline);
        QObject* zoom = timeline->findChild<QObject*>(QStringLiteral("zoomAnimation"));
        QVERIFY(zoom);
        QVERIFY(user_->ActivateMain());
        const int above = qFloor(timeline->mapToScene(QPointF(0, 0)).y());
        QVERIFY(above > 0);

        QTemporaryDir shots;
        QVERIFY(shots.isValid());
        const QString path = shots.filePath(QStringLiteral("screen.png"));
        const QImage before = SettledClientArea(Main(), zoom, path);
        QVERIFY(!before.isNull());
        const auto scale = [timeline] { return timeline->property("viewScale").toDouble(); };
        for (const QString& key : keys) {
            const double from = scale();
            QString why;
            QVERIFY2(user_->RunStep(QStringLiteral("key:") + key, &why), qPrintable(why));
            QTRY_VERIFY_WITH_TIMEOUT(scale() != from, kDesktopWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!zoom->property("running").toBool(), kDesktopWaitMs);
        }
        const QImage after = SettledClientArea(Main(), zoom, path);
        QVERIFY(!after.isNull());
        QCOMPARE(after.size(), before.size());

        int changed = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < std::min(above, before.height()); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    if (changed++ == 0)
                        first = QPoint(x, y);
                }
        if (changed > 0 && !shots_.isEmpty())
            after.save(QDir(shots_).filePath(FileNameOf(QString::fromLatin1(QTest::currentDataTag()))
                                             + QStringLiteral("_after_zoom.png")));
        QVERIFY2(changed == 0, qPrintable(QStringLiteral("%1 pixels above the timeline changed, the first at (%2, %3)")
                                              .arg(changed)
                                              .arg(first.x())
                                              .arg(first.y())));
    }
};

QTEST_MAIN(TestDesktopWindows)
#include "tst_desktop_windows.moc"
