/*
 * Checks the timeline from both ends: the controller's calls are read back from the QML view, and
 * input given to the view is read back from the controller, the player and grabbed pictures. Most
 * tests build a Strip, load the first song by hand and wait for the window to be exposed before
 * sending pointer input. The others run the real main window, where the player's own notifications
 * load the song and edits reach the change log. Positions go through base pixels of 25 ticks,
 * multiplied by the view scale for window pixels. The strips share one QML engine, which is
 * released after the last test.
 */
#include "main_window_fixture.h"
#include "timeline_pointer.h"

#include "bar_controller.h"
#include "bars_beats_ruler_item.h"
#include "bars_beats_view_controller.h"
#include "edit_controller.h"
#include "edit_model.h"
#include "event_info_item.h"
#include "marker_info_item.h"
#include "marker_list_selection.h"
#include "musical_main_controller.h"
#include "qml_engine_setup.h"
#include "show_manager.h"
#include "time_region_controller.h"
#include "timeline_controller.h"
#include "timeline_entry.h"
#include "timeline_row.h"
#include "timeline_row_item.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/editor.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/kivo_event.h"
#include "kivo_player_core/interface.h"
#include "kivo_player_core/show_file.h"

#include <QColor>
#include <QPointer>

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <QElapsedTimer>
#include <QSGRendererInterface>
#include <QWheelEvent>

#include <algorithm>

#include <memory>

// Both QML modules are linked in statically, so their plugins must be imported here, at global
// scope. Without that the engine can't resolve the types the panel and the main window are made
// of.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::qt::TimeRegionController;
using kivo::qt::TimelineController;
using kivo::qt::TimelineEntry;

namespace {

// The upper limit in milliseconds for the waits on events, animations and fades. A passing wait
// ends as soon as its condition holds, so a generous limit costs time only when a test fails.
constexpr int kWait = 5000;

// The demo show's first song: 12 bars of 4/4 then 4 of 3/4, 480 ticks a beat.
constexpr std::uint32_t kSongOneLength = 12 * 1920 + 4 * 1440;

// The engine the strips make their panels in, one for the suite: a new
// engine per strip would load every type of the timeline again.
std::unique_ptr<QQmlEngine> g_stripEngine;

// The engine is made on first use and not as an initialized global, because a QML engine needs the
// application object, which doesn't exist yet while globals are constructed. The import path is
// added once, before the first component is loaded from it.
QQmlEngine& StripEngine()
{
    if (!g_stripEngine) {
        g_stripEngine = std::make_unique<QQmlEngine>();
        kivo::qt::AddModuleImportPath(*g_stripEngine);
    }
    return *g_stripEngine;
}

// The real timeline view in a window, over the real player core on a
// fixture show (the demo show unless named), with its controller.
class Strip
{
public:
    // bars: the first song runs on to that many bars, when given.
    explicit Strip(fixture::FixtureShow show = fixture::FixtureShow::Demo, int bars = 0)
    {
        // The order of set-up matters: the show is installed and, if asked for, lengthened on disk
        // before the player is created on its folder, and the show manager and edit model are
        // built on that player.
        folder_.Install(show);
        if (bars > 0)
            LengthenFirstSong(bars);
        player_ = factory_.CreatePlayer(folder_.ShowFolder(), nullptr);
        showManager_ = std::make_shared<kivo::ShowManager>(player_);
        editModel_ = std::make_shared<kivo::qt::EditModel>(showManager_, false);

        // The panel is loaded from the module's resources on the shared engine, so a second strip
        // finds the types already loaded. A panel that can't be created ends the run with qFatal,
        // since no test could go on without it.
        QQmlComponent component(&engine_,
                                QUrl(QStringLiteral("qrc:/qt/qml/com/velmoraworks/musical_ui/qml/timeline/TimeLineEditPanel.qml")));
        panel_.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!panel_)
            qFatal("%s", qPrintable(component.errorString()));
        // 710 pixels of strip: 680 base pixels (17000 ticks) in view at scale 1.
        window_.resize(800, 220);
        // The parent item only places the panel in the window and makes it visible. Ownership
        // stays with panel_, which is why the destructor has to release it while the window still
        // exists.
        panel_->setParentItem(window_.contentItem());
        panel_->setWidth(800);
        window_.show();
        timeline_ = panel_->property("timelineControl").value<QObject*>();
        Permissions permissions;
        permissions.edit = true;
        // The controller comes last because it is given everything built before it: the view
        // object, the engine, the player, the show manager and the edit model. No song is on the
        // strip yet; a test calls LoadFirstSong for that.
        controller_ = std::make_unique<TimelineController>(timeline_, &engine_, player_, showManager_, editModel_,
                                                           false, &permissions, false);
    }
    ~Strip()
    {
        // Taken down in reverse order of use: the controller holds the view and the player, so it
        // goes first, then the panel. The player is shut down explicitly while the folder and the
        // factory it came from are still members.
        controller_.reset();
        panel_.reset();
        if (player_)
            player_->Shutdown();
    }

    // Does by hand what the player's song-loaded notification does in the main window, as nothing
    // here passes that notification on. It lays out whichever song the player has current, which
    // after start-up is the first.
    void LoadFirstSong() { controller_->OnSongLoaded(player_->GetCurrentSongNumber()); }
    void LengthenFirstSong(int bars) const
    {
        // Rewrites the show file in place, so it has to run before the player opens the folder.
        // The length counts bars of 4/4: 3000 bars give 5,760,000 ticks, or 230,400 base pixels.
        // The end of the audio moves along with it, so the song and its audio still end together.
        const std::string path = QDir(folder_.ShowFolder()).filePath(QLatin1String(kivo::player::ShowFile::fileName)).toStdString();
        kivo::player::ShowData show = kivo::player::ShowFile::Read(path);
        show.songs.front().length = static_cast<std::uint32_t>(bars) * 1920;
        show.songs.front().audioEndTick = show.songs.front().length;
        kivo::player::ShowFile::Write(path, show);
    }

    QObject* View() const { return timeline_; }
    QQuickItem* Item(const char* objectName) const
    {
        // Gives null when the view has no child item of that object name. The names are the ones
        // set in the QML, so renaming an item there breaks the tests that look it up here.
        return timeline_->findChild<QQuickItem*>(QLatin1String(objectName));
    }
    // A point of the content at a base pixel, in window coordinates.
    QPoint ContentPoint(double basePixel) const
    {
        // The scale and the scroll position are read at the time of the call, so a point has to be
        // asked for again after a zoom or a scroll. At scale 2.0 base pixel 40 is content pixel
        // 80. A point that isn't in view comes out beside the strip, where a click would miss it.
        const double scale = timeline_->property("viewScale").toDouble();
        return Item("timelineContent")->mapToScene(QPointF(basePixel * scale, 4)).toPoint();
    }
    // In base pixels and therefore independent of the zoom. The tests expect (tick - 8) / 25 in
    // whole numbers, so tick 1008 reads as 40.
    int Playhead() const { return Item("playhead")->property("basePos").toInt(); }
    QQuickItem* Row(const char* property) const
    {
        return qobject_cast<QQuickItem*>(timeline_->property(property).value<QObject*>());
    }
    // The items a row shows.
    int RowItems(const char* property) const
    {
        // -1 stands for a row without a drawing item, which keeps that apart from a row that draws
        // nothing and gives 0.
        const auto* drawn = Row(property)->findChild<kivo::qt::TimelineRowItem*>();
        return drawn ? static_cast<int>(drawn->Entries().size()) : -1;
    }
    // Counts the row's child items, not its entries: one drawing item, plus the view of the entry
    // under the pointer when there is one. The result is 1 at rest and 2 while an entry is
    // hovered, however many entries the row holds.
    int AllItems(const char* property) const { return static_cast<int>(Row(property)->childItems().size()); }
    // The view of an item, which it has under the pointer.
    QObject* Hover(const TimelineEntry& entry)
    {
        // Moves the real pointer over the entry, so the window must be exposed and a song laid
        // out. The returned view lasts no longer than the row keeps it: laying the strip out again
        // lets it go, so a test that needs it beyond that holds a QPointer.
        return fixture::HoverEntry(&window_, *controller_, entry);
    }

    fixture::UserFolder folder_;
    fixture::QuietPlayerFactory factory_;
    // A reference to the suite's engine, not one of the strip's own. Objects made in it have to be
    // gone before cleanupTestCase releases it, which holds as strips are local to their tests.
    QQmlEngine& engine_ = StripEngine();
    std::shared_ptr<Interface> player_;
    std::shared_ptr<kivo::ShowManager> showManager_;
    std::shared_ptr<kivo::qt::EditModel> editModel_;
    QQuickWindow window_;
    std::unique_ptr<QQuickItem> panel_;
    QObject* timeline_ = nullptr;
    std::unique_ptr<TimelineController> controller_;
};

// The real main window on the demo show, its start-up notice acknowledged
// before, so that nothing stands over it, showing its first song.
class MainWindow
{
public:
    MainWindow()
    {
        folder_.InstallDemoShow();
        {
            // The inner block ends the life of the settings object, which writes its values to
            // disk on destruction. The main controller is created afterwards and so finds the
            // notice already acknowledged.
            QSettings settings(QDir(folder_.UserDataFolder()).filePath("general_settings.kivo"),
                               QSettings::IniFormat);
            settings.setValue("Dialogs/ShowRehearsalNotice", QStringList{"false"});
        }
        kivo::qt::AddModuleImportPath(engine_);
        // Creates the controller and the QML window with it. Its song arrives later through the
        // event loop, so tests call Shown() before they look at the timeline.
        main_ = std::make_unique<kivo::qt::MusicalMainController>(&engine_, &factory_);
        window_ = qobject_cast<QQuickWindow*>(main_->GetQmlObject());
    }
    ~MainWindow()
    {
        // The controller goes while the engine and the factory it uses are still there. Objects it
        // handed to deleteLater would otherwise wait for an event loop that isn't running between
        // tests, so their deletion is carried out here, before the engine is destroyed.
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Whether the window shows the first song's timeline.
    bool Shown() const
    {
        // The order of the conditions is needed: the window is checked before it is waited on and
        // the timeline before the song. The waits run the event loop, which is what lets the
        // start-up notifications through.
        return window_ && QTest::qWaitForWindowExposed(window_) && Timeline()
            && WaitForSong("1");
    }
    bool WaitForSong(const std::string& song) const
    {
        // Polls every 20 ms, with the event loop running in between so that the notification can
        // be handled. The song is compared once more after the loop, so a timeout gives false
        // while a song that arrives in the last round still counts.
        QElapsedTimer waited;
        waited.start();
        while (main_->GetEditModel()->GetSongNumber() != song && waited.elapsed() < kWait)
            QTest::qWait(20);
        return main_->GetEditModel()->GetSongNumber() == song;
    }
    TimelineController* Timeline() const { return main_->GetTimeline(); }
    QQuickItem* Content() const
    {
        return main_->GetQmlObject()->property("timelineControl").value<QObject*>()->findChild<QQuickItem*>(
            QStringLiteral("timelineContent"));
    }

    fixture::UserFolder folder_;
    fixture::QuietPlayerFactory factory_;
    QQmlApplicationEngine engine_;
    std::unique_ptr<kivo::qt::MusicalMainController> main_;
    QQuickWindow* window_ = nullptr;
};

// What the strip's window shows once the ruler's fades have ended and two
// frames in a row agree. On the software scene graph a grab draws only what
// changed since the frame before, into what the window showed, as a frame
// of the window does.
QImage Settled(Strip& strip)
{
    // Two equal frames alone wouldn't prove that the picture is at rest, because a slow fade can
    // look the same twice. The fades are therefore waited out first, and only then are frames
    // compared.
    const auto& lines = strip.controller_->Ruler()->Lines();
    const auto fading = [&lines] {
        return std::any_of(lines.begin(), lines.end(), [](const auto& line) { return line->IsFading(); });
    };
    (void)QTest::qWaitFor([&fading] { return !fading(); }, kWait);
    QImage last = strip.window_.grabWindow();
    (void)QTest::qWaitFor(
        [&] {
            // Each round waits 50 ms, grabs and compares with the grab before, which makes two
            // equal frames in a row the end. If the picture never settles within kWait, the last
            // grab is returned and the caller's comparison shows the difference.
            QTest::qWait(50);
            QImage now = strip.window_.grabWindow();
            const bool same = now == last;
            last = std::move(now);
            return same;
        },
        kWait);
    return last;
}

// One zoom or scroll step as the user makes it: an animated zoom by key (or
// button), run to its end, or one notch of the wheel (with the control key
// a zoom) and the frame after it; "jump <base pixel>" moves the view there
// as the song list's choice of a marker does; "relayout" lays the song out
// again where the view stands.
void Zoom(Strip& strip, const QString& step)
{
    // The steps are plain text so that a data row can list them. The prefixes are tested first and
    // what remains is an animated zoom, where "in" zooms in and any other word zooms out. The
    // other kinds of step grab a frame before they return, so the next step starts from a picture
    // that was really drawn.
    QObject* view = strip.View();
    if (step.startsWith(QLatin1String("jump "))) {
        // The number follows the five characters of "jump ", so "jump 40000" moves the view to
        // base pixel 40000. No scale is applied to it here.
        QMetaObject::invokeMethod(view, "setViewStart", Q_ARG(int, step.mid(5).toInt()));
        (void)strip.window_.grabWindow();
        return;
    }
    if (step == QLatin1String("relayout")) {
        // as an edit lays the song out again
        strip.controller_->RebuildRegions();
        (void)strip.window_.grabWindow();
        return;
    }
    if (step.startsWith(QLatin1String("wheel")) || step.startsWith(QLatin1String("scroll"))) {
        // Over the strip wherever it shows the song.
        const QQuickItem* flick = strip.Item("timelineFlickable");
        // Taken from the middle of the visible strip and not from a point of the content, because
        // after a jump a fixed base pixel may be far outside the window and the wheel event would
        // miss the strip.
        const QPoint at = flick->mapToScene(QPointF(flick->width() / 2, 30)).toPoint();
        const bool zoom = step.startsWith(QLatin1String("wheel"));
        // "wheel in" and "scroll right" turn the wheel by +120, one notch, and their opposites by
        // -120. The control key alone decides whether the notch zooms or scrolls.
        const int angle = step == QLatin1String("wheel in") || step == QLatin1String("scroll right") ? 120 : -120;
        QWheelEvent event(at, strip.window_.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          zoom ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&strip.window_, &event);
        (void)strip.window_.grabWindow();
        return;
    }
    // Asks for a step of 0.6 with animation, so "in" twice from 1.0 ends at 2.2. The animation is
    // then awaited through its running property, because a following step would otherwise start
    // from a scale halfway.
    QMetaObject::invokeMethod(view, step == QLatin1String("in") ? "zoomin" : "zoomout", Q_ARG(QVariant, 0.6),
                              Q_ARG(QVariant, true));
    QObject* animation = view->findChild<QObject*>(QStringLiteral("zoomAnimation"));
    (void)QTest::qWaitFor([animation] { return !animation->property("running").toBool(); }, kWait);
}

// Whether the steps lay the song out again after their last zoom.
bool LaidOutSinceZoom(const QStringList& steps)
{
    // Goes backwards from the last step. Jumps and scrolls are passed over as they don't change
    // the scale, a relayout gives true, and the first zoom met gives false. With "wheel out",
    // "relayout", "jump 40000" and ten scrolls the answer is true; with a zoom at the end it is
    // false at once. No steps at all give false.
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        if (steps[i] == QLatin1String("relayout"))
            return true;
        if (!steps[i].startsWith(QLatin1String("jump ")) && !steps[i].startsWith(QLatin1String("scroll")))
            return false;
    }
    return false;
}

// A count of zero gives an empty list. The lists are joined with + in the data rows, so ten
// notches in and sixteen out from scale 1.0 end at 1 - 6/12 = 0.5.
QStringList Repeated(const QString& step, int times)
{
    QStringList steps;
    for (int i = 0; i < times; ++i)
        steps << step;
    return steps;
}

} // namespace

// Each test builds its own strip or main window on a freshly installed show, so no song, scale or
// edit carries over between tests. What they do share is the strips' engine and the callback
// dispatcher, which is reached through static calls.
class TestTimelineController : public QObject
{
    Q_OBJECT

private slots:
    // Left to the end of the program, the engine would be destroyed after the application object
    // that QTEST_MAIN keeps in main. Releasing it here keeps that order right.
    void cleanupTestCase() { g_stripEngine.reset(); }

    void a_song_change_sizes_the_strip_and_resets_the_scale()
    {
        Strip strip;
        // Setting the property on the view alone has to reach the controller, as a zoom by the
        // user would. It also makes the reset visible: from a scale of 1.0 the checks after the
        // song load would pass even if nothing were reset.
        strip.View()->setProperty("viewScale", 2.5);
        QCOMPARE(strip.controller_->GetViewScale(), 2.5);
        strip.LoadFirstSong();
        QCOMPARE(strip.View()->property("viewScale").toDouble(), 1.0);
        QCOMPARE(strip.controller_->GetViewScale(), 1.0);
        // The strip is the song at 25 ticks a pixel plus 200 pixels after it: 28800 / 25 + 200 =
        // 1352 base pixels.
        QCOMPARE(strip.View()->property("baseWidth").toInt(), static_cast<int>(kSongOneLength / 25.0 + 200));
        QCOMPARE(strip.editModel_->GetSongNumber(), std::string("1"));
    }

    void a_song_change_during_an_animated_zoom_still_resets_the_scale()
    {
        Strip strip;
        strip.LoadFirstSong();
        // Starts the animation and returns while it is still running. The song load that follows
        // has to stop it, since an animation left alone would go on writing its own scale over the
        // 1.0.
        QMetaObject::invokeMethod(strip.View(), "zoomin", Q_ARG(QVariant, 0.6), Q_ARG(QVariant, true));
        strip.LoadFirstSong();
        QCOMPARE(strip.View()->property("viewScale").toDouble(), 1.0);
        // the zoom's animation does not take the scale on afterwards
        QTest::qWait(400);
        QCOMPARE(strip.View()->property("viewScale").toDouble(), 1.0);
        QCOMPARE(strip.controller_->GetViewScale(), 1.0);
    }

    void a_song_whose_bars_fail_leaves_the_song_before()
    {
        Strip strip;
        strip.LoadFirstSong();
        const int width = strip.View()->property("baseWidth").toInt();
        // Holds on to the bars of the song that stays. Comparing them afterwards shows that the
        // failed load left the model's bars as they were, and not just the song number.
        const auto bars = strip.editModel_->GetBarsBeats();
        // The show has no song "99", so the load throws. The checks after it expect all or
        // nothing: song number, bars and strip width are those of the first song, which requires
        // the new bars to be worked out before anything is replaced.
        QVERIFY_THROWS_EXCEPTION(std::exception, strip.controller_->OnSongLoaded("99"));
        QCOMPARE(strip.editModel_->GetSongNumber(), std::string("1"));
        QCOMPARE(strip.editModel_->GetBarsBeats(), bars);
        QCOMPARE(strip.View()->property("baseWidth").toInt(), width);
    }

    void the_playhead_moves_and_the_view_follows_it()
    {
        Strip strip;
        strip.LoadFirstSong();
        // Counts the scrolls separately from the playhead's moves. Tick 1008 lies within the 17000
        // ticks in view, so the playhead goes to 40 and no scroll is asked for.
        QSignalSpy scrolls(strip.View(), SIGNAL(setViewStart(int)));
        strip.controller_->SetPlayheadTick(1008);
        QCOMPARE(strip.Playhead(), 40);
        QCOMPARE(scrolls.count(), 0);

        // past the view's end: the view starts at the playhead
        strip.controller_->SetPlayheadTick(25000);
        QCOMPARE(strip.Playhead(), (25000 - 8) / 25);
        QCOMPARE(scrolls.count(), 1);
        QCOMPARE(scrolls.at(0).at(0).toInt(), 1000);
        QCOMPARE(strip.View()->property("viewStart").toInt(), 1000);
        QCOMPARE(strip.controller_->ViewStartTick(), 25000);

        // back before the view's start
        strip.controller_->SetPlayheadTick(480);
        QCOMPARE(strip.View()->property("viewStart").toInt(), 19);
    }

    void a_follow_pause_drops_scrolls_and_is_not_extended()
    {
        Strip strip;
        strip.LoadFirstSong();
        strip.controller_->PauseViewFollow(300);
        QVERIFY(!strip.controller_->IsFollowingView());
        // A move made during the pause is dropped, not kept for later. The view is still at 0
        // afterwards and stays there until the next playhead report.
        strip.controller_->SetPlayheadTick(25000);
        QCOMPARE(strip.View()->property("viewStart").toInt(), 0);
        QElapsedTimer running;
        running.start();
        // The pause of 300 ms is running, so the request for 5000 ms is ignored. Following has to
        // be back in under 4000 ms from here, which an extended or restarted pause couldn't meet.
        strip.controller_->PauseViewFollow(5000); // does not extend the running pause
        QTRY_VERIFY_WITH_TIMEOUT(strip.controller_->IsFollowingView(), kWait);
        QVERIFY(running.elapsed() < 4000);
        // The same tick is reported a second time and now scrolls, so a position the playhead
        // already has mustn't be filtered out before the view gets to follow it.
        strip.controller_->SetPlayheadTick(25000);
        QCOMPARE(strip.View()->property("viewStart").toInt(), 1000);
    }

    void a_marker_chosen_in_the_list_is_shown_even_while_following_pauses()
    {
        Strip strip;
        strip.LoadFirstSong();
        strip.controller_->PauseViewFollow(5000);
        // A choice at the start of bar 13, tick 23040, with playback stopped. Both results are
        // whole pixels: (23040 - 8) / 25 and 23040 / 25 each give 921. The view moves although the
        // pause of 5000 ms has just begun.
        kivo::qt::MarkerListSelection choice{12 * 1920, false};
        notify::CallbackDispatcher::Notify(kivo::qt::MarkerListSelection::kNotification, &choice);
        QCOMPARE(strip.Playhead(), (12 * 1920 - 8) / 25);
        QCOMPARE(strip.View()->property("viewStart").toInt(), 12 * 1920 / 25);

        // while playing the player moves the playhead itself
        kivo::qt::MarkerListSelection playing{0, true};
        notify::CallbackDispatcher::Notify(kivo::qt::MarkerListSelection::kNotification, &playing);
        QCOMPARE(strip.Playhead(), (12 * 1920 - 8) / 25);

        // a destroyed controller no longer listens
        strip.controller_.reset();
        QCOMPARE(notify::CallbackDispatcher::CallbackCount(kivo::qt::MarkerListSelection::kNotification), 0u);
    }

    void a_click_seeks_to_the_nearest_bar_or_beat_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("basePixel");
        QTest::addColumn<uint>("seek");
        // A click's tick is its base pixel times 25, and the beats here are 480 apart. Pixel 40 is
        // tick 1000, nearest to 960; pixel 48 is tick 1200, midway between 960 and 1440, and goes
        // to the earlier; pixel 50 is tick 1250 and goes to 1440.
        QTest::newRow("closer to the earlier beat") << 1.0 << 40.0 << 960u;
        QTest::newRow("a tie goes to the earlier beat") << 1.0 << 48.0 << 960u;
        QTest::newRow("past the middle") << 1.0 << 50.0 << 1440u;
        QTest::newRow("zoomed in") << 2.0 << 40.0 << 960u;
        // Zoomed out, pixel 154 is tick 3850, ten ticks past the bar line at 3840. The last row
        // clicks 100 base pixels past the song's end and gets its last beat, 28800 - 480 = 28320,
        // not the end itself.
        QTest::newRow("zoomed out onto a bar") << 0.5 << 154.0 << 3840u;
        QTest::newRow("beyond the song's end") << 0.5 << kSongOneLength / 25.0 + 100 << kSongOneLength - 480u;
    }
    void a_click_seeks_to_the_nearest_bar_or_beat()
    {
        QFETCH(double, scale);
        QFETCH(double, basePixel);
        QFETCH(uint, seek);
        Strip strip;
        strip.LoadFirstSong();
        // Set before the point is worked out, as ContentPoint reads the scale. The seek has to
        // come out the same at each zoom, which fails if window pixels are turned into ticks
        // without dividing by the scale.
        strip.View()->setProperty("viewScale", scale);
        QSignalSpy clicked(strip.controller_.get(), &TimelineController::timelineClicked);
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        QTest::mouseClick(&strip.window_, Qt::LeftButton, {}, strip.ContentPoint(basePixel));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(strip.player_->GetTickIndex(), seek);
        QVERIFY(!strip.View()->property("selectionActive").toBool());
    }

    // The varied show's meters: a click lands on the nearest of the song's
    // own beats, eighths in 6/8 and 7/8, the fifth quarter in 5/4.
    void a_click_in_each_meter_seeks_to_its_nearest_beat_data()
    {
        using Varied = kivo::demo::VariedShowWriter;
        QTest::addColumn<QString>("song");
        QTest::addColumn<double>("basePixel");
        QTest::addColumn<uint>("seek");
        // Pixel 30 is tick 750, nearest to the eighth at 720. Pixel 5 is tick 125, only just
        // closer to 240 than to 0. A grid of quarters would give 960 and 0, so both rows depend on
        // the meter.
        QTest::newRow("6/8: the second eighth of bar 1") << Varied::sixEight << 30.0 << 720u;
        QTest::newRow("6/8: the pick-up's second eighth") << Varied::sixEight << 5.0 << 240u;
        // Pixel 78 is tick 1950, near the fifth quarter at 1920. In 7/8 pixel 62 is tick 1550,
        // which is 110 from the seventh eighth at 1440 and 130 from the next bar at 1680.
        QTest::newRow("5/4: the fifth beat") << Varied::fiveFour << 78.0 << 1920u;
        QTest::newRow("7/8: the seventh eighth") << Varied::sevenEight << 62.0 << 1440u;
    }
    void a_click_in_each_meter_seeks_to_its_nearest_beat()
    {
        QFETCH(QString, song);
        QFETCH(double, basePixel);
        QFETCH(uint, seek);
        Strip strip(fixture::FixtureShow::Varied);
        // The player and the controller are told separately. The player needs the song loaded so
        // that the click's seek lands in it, the controller so that the strip shows its beats.
        strip.player_->LoadSong(song.toStdString());
        strip.controller_->OnSongLoaded(song.toStdString());
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        QSignalSpy clicked(strip.controller_.get(), &TimelineController::timelineClicked);
        QTest::mouseClick(&strip.window_, Qt::LeftButton, {}, strip.ContentPoint(basePixel));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(strip.player_->GetTickIndex(), seek);
    }

    void a_drag_selects_without_seeking()
    {
        Strip strip;
        strip.LoadFirstSong();
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        // Puts the player on a known tick away from the start, so that an unwanted seek by the
        // drag would show.
        strip.player_->Seek(1920);
        QSignalSpy clicked(strip.controller_.get(), &TimelineController::timelineClicked);
        // The drag goes from right to left, 200 to 100, while the selection is expected as 100 to
        // 200: the view puts the two ends in order whichever way the pointer went.
        QTest::mousePress(&strip.window_, Qt::LeftButton, {}, strip.ContentPoint(200));
        QTest::mouseMove(&strip.window_, strip.ContentPoint(150));
        QTest::mouseMove(&strip.window_, strip.ContentPoint(100));
        QTest::mouseRelease(&strip.window_, Qt::LeftButton, {}, strip.ContentPoint(100));
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(strip.player_->GetTickIndex(), 1920u);
        QVERIFY(strip.View()->property("selectionActive").toBool());
        QCOMPARE(strip.View()->property("selectionStart").toInt(), 100);
        QCOMPARE(strip.View()->property("selectionEnd").toInt(), 200);
        // the main view's ticks of that selection
        QVariant ticks;
        // Turns a base pixel of the selection into ticks, 100 * 25 = 2500. The QML function takes
        // and returns QVariant, so the argument types have to be given as QVariant for the call to
        // find it.
        QMetaObject::invokeMethod(strip.View(), "calculateScaledPosition", Q_RETURN_ARG(QVariant, ticks),
                                  Q_ARG(QVariant, 100.0));
        QCOMPARE(ticks.toDouble(), 2500.0);

        // a press inside the active selection hides it
        QTest::mouseClick(&strip.window_, Qt::LeftButton, {}, strip.ContentPoint(150));
        QVERIFY(!strip.View()->property("selectionActive").toBool());
        QCOMPARE(clicked.count(), 1);
    }

    void zoom_stays_within_its_limits_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<double>("delta");
        QTest::addColumn<bool>("animate");
        QTest::addColumn<double>("scale");
        // The rows start from scale 1.0. 1.0 + 0.6 gives 1.6 and 1.0 - 0.6 gives 0.4. A step of
        // 3.5 would give 4.5 and is held at 4.0; one of 0.9 down would give 0.1 and is held at
        // 0.15.
        QTest::newRow("in") << "zoomin" << 0.6 << false << 1.6;
        QTest::newRow("in, animated") << "zoomin" << 0.6 << true << 1.6;
        QTest::newRow("in past the top") << "zoomin" << 3.5 << false << 4.0;
        QTest::newRow("out") << "zoomout" << 0.6 << false << 0.4;
        QTest::newRow("out past the bottom, animated") << "zoomout" << 0.9 << true << 0.15;
    }
    void zoom_stays_within_its_limits()
    {
        QFETCH(QString, function);
        QFETCH(double, delta);
        QFETCH(bool, animate);
        QFETCH(double, scale);
        Strip strip;
        strip.LoadFirstSong();
        QMetaObject::invokeMethod(strip.View(), function.toLatin1().constData(), Q_ARG(QVariant, delta),
                                  Q_ARG(QVariant, animate));
        // The flag is already off when the call returns, also with the animation still running.
        // Left on, a later change of scale such as a wheel notch could be animated as well.
        QVERIFY(!strip.View()->property("enableZoomAnimation").toBool());
        // Right after an animated call the scale must not have arrived yet, which shows that the
        // animation really runs. The wait after it then serves both kinds, as a step without
        // animation is there at once.
        if (animate)
            QVERIFY(strip.View()->property("viewScale").toDouble() != scale);
        QTRY_VERIFY_WITH_TIMEOUT(qFuzzyCompare(strip.View()->property("viewScale").toDouble(), scale), kWait);
        // The comparisons are fuzzy because the scale is the result of floating-point steps. The
        // controller and the playhead each have to follow the view, or items and playhead would be
        // drawn at different scales.
        QVERIFY(qFuzzyCompare(strip.controller_->GetViewScale(), scale));
        QVERIFY(qFuzzyCompare(strip.Item("playhead")->property("viewScale").toDouble(), scale));
    }

    void control_wheel_zooms_in_twelfths()
    {
        Strip strip;
        strip.LoadFirstSong();
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        const QPoint at = strip.ContentPoint(100);
        auto wheel = [&](int angle, Qt::KeyboardModifiers modifiers) {
            QWheelEvent event(at, strip.window_.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&strip.window_, &event);
        };
        // Twelve notches of a twelfth each add up to 1.0, so the scale goes from 1.0 to 2.0 within
        // rounding. Forty notches back would take it to about -1.33, and it is held at the least
        // scale, 0.15.
        for (int i = 0; i < 12; ++i)
            wheel(120, Qt::ControlModifier);
        QVERIFY(qAbs(strip.View()->property("viewScale").toDouble() - 2.0) < 1e-9);
        for (int i = 0; i < 40; ++i)
            wheel(-120, Qt::ControlModifier);
        QCOMPARE(strip.View()->property("viewScale").toDouble(), 0.15);

        // without the control key the wheel scrolls by 25 pixels, never
        // before the start
        strip.View()->setProperty("viewScale", 1.0);
        // The scale and the scroll position are put back first, as the zooms moved both. One notch
        // then gives 25, the first one back gives 0, and the second one back has nowhere to go.
        auto* flick = strip.Item("timelineFlickable");
        flick->setProperty("contentX", 0);
        wheel(120, Qt::NoModifier);
        QCOMPARE(flick->property("contentX").toDouble(), 25.0);
        wheel(-120, Qt::NoModifier);
        wheel(-120, Qt::NoModifier);
        QCOMPARE(flick->property("contentX").toDouble(), 0.0);
        // nor beyond the end
        for (int i = 0; i < 100; ++i)
            wheel(120, Qt::NoModifier);
        // A hundred notches ask for 2500 pixels, more than the strip's 1352 at scale 1.0. The
        // scroll has to stop with the content's end at the right edge of the view.
        QCOMPARE(flick->property("contentX").toDouble(),
                 flick->property("contentWidth").toDouble() - flick->width());
    }

    void a_zoom_keeps_the_first_tick_in_view()
    {
        Strip strip;
        strip.LoadFirstSong();
        QMetaObject::invokeMethod(strip.View(), "setViewStart", Q_ARG(int, 300));
        QCOMPARE(strip.View()->property("viewStart").toInt(), 300);
        strip.View()->setProperty("viewScale", 2.0);
        // The first visible base pixel stays at 300 while the content doubles, so the scroll
        // offset becomes 300 * 2 = 600 pixels. Keeping the offset instead would move the view to
        // base pixel 150.
        QCOMPARE(strip.View()->property("viewStart").toInt(), 300);
        QCOMPARE(strip.Item("timelineFlickable")->property("contentX").toDouble(), 600.0);
    }

    // A window on the software scene graph draws again only what changed.
    // After zooms it shows what a fresh window shows at the zoom they end
    // at: no line of a zoom's frames stays behind between the rows. Laid
    // out again after them, it shows what a fresh one laid out again there
    // shows.
    void zooms_leave_no_line_of_their_frames_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("bars");

        QTest::newRow("out twice, in three times") << QStringList{"out", "out", "in", "in", "in"} << 0;
        QTest::newRow("in twice, out three times") << QStringList{"in", "in", "out", "out", "out"} << 0;
        QTest::newRow("wheel in, then out") << Repeated("wheel in", 10) + Repeated("wheel out", 16) << 0;
        // Lines come into view that were not laid out before.
        QTest::newRow("in, scrolled on, out") << QStringList{"in", "in"} + Repeated("scroll right", 30)
                + QStringList{"out", "out", "out"} << 0;
        QTest::newRow("a long song: jump, zoom, scroll back")
            << QStringList{"jump 40000", "in", "in"} + Repeated("scroll left", 40) + QStringList{"out", "jump 900"}
                + Repeated("wheel out", 12) + Repeated("scroll right", 20)
            << 3000;
        QTest::newRow("a long song: out to the least, across it, in")
            << Repeated("wheel out", 30) + QStringList{"jump 60000"} + Repeated("scroll right", 10)
                + Repeated("wheel in", 20) + Repeated("scroll left", 24)
            << 3000;
        // Laid out again below scale 1.0: beats that fit show wherever the
        // view goes until the next zoom, not only those it showed then.
        QTest::newRow("a long song: wheel out, laid out again, scrolled far")
            << QStringList{"wheel out", "relayout", "jump 40000"} + Repeated("scroll right", 10)
            << 3000;
    }
    void zooms_leave_no_line_of_their_frames()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, bars);

        QImage zoomed;
        double scale = 0;
        double contentX = 0;
        QRect area;
        {
            // The zoomed strip lives in its own block. What leaves it is the picture, the scale,
            // the scroll position and the strip's area in the window, enough to put the second
            // window in the same place.
            Strip zooming(fixture::FixtureShow::Demo, bars);
            zooming.LoadFirstSong();
            QVERIFY(QTest::qWaitForWindowExposed(&zooming.window_));
            // Leftover lines can only show where a frame is drawn into the one before it. On
            // another graphics API the pictures could agree without testing that, so the test
            // insists on the software renderer.
            QCOMPARE(zooming.window_.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
            (void)Settled(zooming);
            for (const QString& step : steps)
                Zoom(zooming, step);
            zoomed = Settled(zooming);
            scale = zooming.View()->property("viewScale").toDouble();
            const QQuickItem* flick = zooming.Item("timelineFlickable");
            contentX = flick->property("contentX").toDouble();
            area = flick->mapRectToScene(QRectF(0, 0, flick->width(), flick->height())).toAlignedRect();
        }
        // The step lists are chosen to end away from the starting scale. Ending at 1.0 would
        // compare with a window that was never zoomed and prove little.
        QVERIFY(scale != 1.0);
        Strip fresh(fixture::FixtureShow::Demo, bars);
        fresh.LoadFirstSong();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh.window_));
        // The scale goes first, since a change of scale moves the scroll position to keep the
        // first tick in view. Set the other way round, contentX would be changed again.
        fresh.View()->setProperty("viewScale", scale);
        fresh.Item("timelineFlickable")->setProperty("contentX", contentX);
        if (LaidOutSinceZoom(steps)) {
            // A layout puts the view on a whole base pixel: back where it was.
            Zoom(fresh, QStringLiteral("relayout"));
            fresh.Item("timelineFlickable")->setProperty("contentX", contentX);
        }
        const QImage expected = Settled(fresh);
        QCOMPARE(zoomed.size(), expected.size());

        // The count goes up only for a pixel that differs, as the second half of the condition
        // isn't reached otherwise. The first such pixel is kept for the message. Only the strip's
        // area is compared, leaving out the rest of the panel.
        int differing = 0;
        QPoint first;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (zoomed.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
        // Both pictures are written only for a failing row and only when the output folder is
        // named in the environment. The row's name becomes the file name with its blanks replaced,
        // so the pairs of different rows don't overwrite one another.
        const QString folder = qEnvironmentVariable("KIVO_TEST_OUTPUT_DIR");
        if (differing > 0 && !folder.isEmpty()) {
            const QString name =
                QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
            zoomed.save(QDir(folder).filePath(name + QStringLiteral("_zoomed.png")));
            expected.save(QDir(folder).filePath(name + QStringLiteral("_fresh.png")));
        }
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels of the strip differ from a fresh window's at "
                                                           "scale %2, the first at (%3, %4)")
                                                .arg(differing)
                                                .arg(scale)
                                                .arg(first.x())
                                                .arg(first.y())));
    }

    void the_ruler_draws_only_what_is_in_view()
    {
        Strip strip;
        strip.LoadFirstSong();
        const kivo::qt::BarsBeatsRulerItem* item = strip.controller_->Ruler()->RulerItem();
        const auto& lines = strip.controller_->Ruler()->Lines();
        QVERIFY(item);
        // 710 pixels of strip, the first 30 of them padding before the content
        QCOMPARE(item->x(), -30.0);
        QCOMPARE(item->width(), 710.0);
        QMetaObject::invokeMethod(strip.View(), "setViewStart", Q_ARG(int, 300));
        QCOMPARE(item->x(), 270.0);
        QCOMPARE(item->width(), 710.0);
        // on whole window pixels, like the strip, also after a zoom
        strip.View()->setProperty("viewScale", 1.37);
        const QQuickItem* flick = strip.Item("timelineFlickable");
        QCOMPARE(item->mapToScene(QPointF(0, 0)).x(), flick->mapToScene(QPointF(0, 0)).x());
        strip.View()->setProperty("viewScale", 1.0);
        QMetaObject::invokeMethod(strip.View(), "setViewStart", Q_ARG(int, 300));
        // A line counts as in view if any part of it, label included, falls within 270 to 980. The
        // item must draw as many lines as that, each of them in the range, and fewer than the song
        // has, as an item drawing the whole song would pass the other two checks only with a wide
        // view.
        std::size_t inView = 0;
        for (const auto& line : lines)
            inView += line->GetRightEdge() >= 270 && line->GetX() <= 980 ? 1 : 0;
        const std::vector<std::size_t> drawn = item->DrawnLines();
        QCOMPARE(drawn.size(), inView);
        QVERIFY(inView < lines.size());
        for (std::size_t i : drawn)
            QVERIFY(lines[i]->GetRightEdge() >= 270 && lines[i]->GetX() <= 980);
    }

    // A long song's lines are laid out (scale, fades, labels) only in view
    // and beside it, at every zoom and scroll, and those drawn are at the
    // scale of the view.
    void the_ruler_lays_out_only_what_is_in_view()
    {
        // 20000 bars of 1920 ticks make 1,536,000 base pixels, so base pixel 500000 is far from
        // both ends. More than 50000 lines make laying out the whole song stand out clearly from
        // the few dozen near the view.
        Strip strip(fixture::FixtureShow::Demo, 20000);
        strip.LoadFirstSong();
        const kivo::qt::BarsBeatsViewController* ruler = strip.controller_->Ruler();
        const auto& lines = ruler->Lines();
        QVERIFY(lines.size() > 50000);
        const auto check = [&](const char* where) {
            // The laid-out lines are the half-open range from begin up to but not including end. A
            // drawn line outside it would still have an old scale and label, so the drawn ones are
            // checked against both the range and the view's scale.
            const auto [begin, end] = ruler->LaidOut();
            const double scale = strip.View()->property("viewScale").toDouble();
            const std::vector<std::size_t> drawn = ruler->RulerItem()->DrawnLines();
            // The view's 710 pixels, a margin of 256 either side and a label.
            const double span = (710 + 2 * 256 + 40) / scale;
            QVERIFY2(end > begin && end - begin <= span / (480 / 25.0 * 0.75) + 2, where);
            QVERIFY2(!drawn.empty(), where);
            for (std::size_t i : drawn) {
                QVERIFY2(i >= begin && i < end, where);
                QCOMPARE(lines[i]->ViewScale(), scale);
            }
        };
        check("at the start");
        QMetaObject::invokeMethod(strip.View(), "setViewStart", Q_ARG(int, 500000));
        check("in the middle");
        strip.View()->setProperty("viewScale", 2.5);
        check("zoomed in");
        for (int i = 0; i < 20; ++i)
            Zoom(strip, QStringLiteral("scroll right"));
        check("scrolled");
        strip.View()->setProperty("viewScale", strip.View()->property("minScale").toDouble());
        check("zoomed out to the least");
    }

    // A row's picture is drawn again every frame while the playhead moves,
    // so it spans only the items it draws (and a diamond's reach beside
    // them), within the view: none, for a row with nothing in view.
    void a_row_covers_only_its_items_in_view_data()
    {
        QTest::addColumn<int>("viewStart");
        QTest::newRow("song start") << 0;
        QTest::newRow("scrolled into the regions") << 320;
        QTest::newRow("past every item") << 5000;
    }
    void a_row_covers_only_its_items_in_view()
    {
        QFETCH(int, viewStart);
        Strip strip;
        strip.LoadFirstSong();
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        QMetaObject::invokeMethod(strip.View(), "setViewStart", Q_ARG(int, viewStart));
        const QQuickItem* flick = strip.Item("timelineFlickable");
        const QRectF view = flick->mapRectToScene(QRectF(0, 0, flick->width(), flick->height()));
        // A diamond reaches beyond the box of its entry, so each box is widened by this much on
        // both sides. Without it the picture of a row could cut off the points of its diamonds.
        const double margin = TimelineEntry::kDiamondSize;
        int rowsWithItems = 0;
        for (const char* name : {"keyMarkersBar", "tempoMarkersBar", "meterMarkersBar", "markersBar", "editsBar",
                                 "effectBar"}) {
            const auto* row = strip.Row(name)->findChild<kivo::qt::TimelineRowItem*>();
            QVERIFY(row);
            QRectF drawn;
            for (const TimelineEntry* entry : row->DrawnEntries())
                drawn |= row->mapRectToScene(row->EntryBox(*entry)).adjusted(-margin, 0, margin, 0);
            // Only the width is cut to the view; the rectangle keeps its own top and height. An
            // entry partly outside therefore counts with its visible part, and a row with nothing
            // in view comes out with no width and must be 0 wide itself.
            drawn = drawn.intersected(QRectF(view.left(), drawn.top(), view.width(), drawn.height()));
            const QRectF covered = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
            if (drawn.width() <= 0) {
                QVERIFY2(row->width() == 0, name);
                continue;
            }
            ++rowsWithItems;
            // The three checks belong together: the picture covers its items, is at most 2 pixels
            // wider, which leaves room for rounding to whole pixels, and doesn't reach outside the
            // view.
            QVERIFY2(covered.left() <= drawn.left() && covered.right() >= drawn.right(), name);
            QVERIFY2(covered.width() <= drawn.width() + 2, name);
            QVERIFY2(covered.left() >= view.left() && covered.right() <= view.right(), name);
        }
        // Guards against a test that passes because it compared nothing. The first two positions
        // must find at least one row with items, while at 5000, beyond the strip's 1352 base
        // pixels, none may have any.
        QCOMPARE(rowsWithItems > 0, viewStart < 5000);
    }

    void item_counts_per_row_after_a_song_load_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QList<int>>("rows"); // Key, Tempo, Meter, Markers, Edits, Effects
        QTest::addColumn<QList<int>>("lists"); // regions, caesuras, markers, keys, tempos, meters, glyphs
        // Both lists count the same items, once by where they are shown and once by kind, so their
        // sums agree: 13 and 13 for the overture. Its 2 keys, 2 tempos and 2 meters each share
        // their row with one region, which leaves 2 of the 5 regions on the edits row.
        QTest::newRow("overture") << "1" << QList<int>{3, 3, 3, 2, 2, 0} << QList<int>{5, 0, 2, 2, 2, 2, 0};
        QTest::newRow("opening number") << "2" << QList<int>{2, 1, 1, 1, 3, 1} << QList<int>{2, 1, 1, 2, 1, 1, 1};
        QTest::newRow("finale") << "3" << QList<int>{2, 2, 1, 1, 0, 0} << QList<int>{0, 0, 1, 2, 2, 1, 0};
    }
    void item_counts_per_row_after_a_song_load()
    {
        QFETCH(QString, song);
        QFETCH(QList<int>, rows);
        QFETCH(QList<int>, lists);
        Strip strip;
        strip.LoadFirstSong();
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        // an item of the edits row under the pointer has its view
        QVERIFY(strip.Hover(*strip.controller_->Regions().at(0)));
        QCOMPARE(strip.AllItems("editsBar"), 2);
        // the pointer goes; the next song load lets the view go
        QTest::mouseMove(&strip.window_, QPoint(5, 5));
        // The new song is loaded while the edits row still has a live view of an item of the old
        // one. The row has to let go of it before the entry behind it disappears.
        strip.player_->LoadSong(song.toStdString());
        strip.controller_->OnSongLoaded(song.toStdString());
        const QList<int> shown{strip.RowItems("keyMarkersBar"), strip.RowItems("tempoMarkersBar"),
                               strip.RowItems("meterMarkersBar"), strip.RowItems("markersBar"),
                               strip.RowItems("editsBar"), strip.RowItems("effectBar")};
        QCOMPARE(shown, rows);
        const TimelineController& c = *strip.controller_;
        const QList<int> made{int(c.Regions().size()), int(c.Caesuras().size()), int(c.Markers().size()),
                              int(c.Keys().size()), int(c.Tempos().size()), int(c.Meters().size()),
                              int(c.Glyphs().size())};
        QCOMPARE(made, lists);
        // the item view of the song before is gone once the loop has run:
        // the row's own drawing item stays
        QTRY_COMPARE_WITH_TIMEOUT(strip.AllItems("editsBar"), 1, kWait);
    }

    void items_show_their_events_where_they_are()
    {
        Strip strip;
        strip.LoadFirstSong();
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        const TimelineController& c = *strip.controller_;
        // the vamp of bars 5 and the cut of bar 7, both one bar long
        QObject* vamp = strip.Hover(*c.Regions().at(0));
        // The vamp starts at tick 7680, so x is 307 and the width 76, both rounded down. Each row
        // keeps a live view of its own, which is why this one can still be read after items in the
        // marker and key rows have been hovered.
        QVERIFY(vamp);
        QCOMPARE(vamp->property("baseColor").value<QColor>(), QColor("#00BFFF"));
        QCOMPARE(vamp->property("x").toInt(), 4 * 1920 / 25);
        QCOMPARE(vamp->property("width").toInt(), 1920 / 25);
        QCOMPARE(vamp->property("editable").toBool(), true);
        QObject* theme = strip.Hover(*c.Markers().at(1));
        QVERIFY(theme);
        QCOMPARE(theme->property("labelText").toString(), QStringLiteral(" Theme"));
        QCOMPARE(c.Keys().at(0)->label, QStringLiteral(" C"));
        QCOMPARE(c.Keys().at(1)->label, QStringLiteral(" G"));
        QCOMPARE(c.Tempos().at(0)->label, QStringLiteral(" 132.00"));
        QCOMPARE(c.Meters().at(1)->label, QStringLiteral(" 3/4"));
        QObject* key = strip.Hover(*c.Keys().at(1));
        QVERIFY(key);
        QCOMPARE(key->property("labelText").toString(), QStringLiteral(" G"));
        // the row's drawing measures a label as its view does
        QCOMPARE(c.Keys().at(1)->labelWidth, key->property("width").toReal());
        // The key at the song's start has no event behind it, so it can't be edited and GetEvent
        // gives null. Code that handles an entry has to allow for that.
        QVERIFY(!c.Keys().at(0)->IsEditable());
        QVERIFY(!c.Keys().at(0)->GetEvent());

        // the scale reaches every item
        strip.View()->setProperty("viewScale", 2.0);
        // The views that exist already have to follow the zoom; they aren't made anew. Each stands
        // at its whole base pixel times the scale, 2 * 307 = 614 for the vamp.
        QCOMPARE(vamp->property("x").toInt(), 2 * (4 * 1920 / 25));
        QCOMPARE(theme->property("x").toInt(), 2 * (8 * 1920 / 25));
    }

    void without_edit_permission_nothing_can_be_dragged()
    {
        Strip strip;
        strip.LoadFirstSong();
        Permissions none;
        strip.controller_->SetPermissions(none);
        // The strip is laid out again under the new permissions before anything is checked. The
        // hovered view is checked too, since it is the view that accepts or refuses the mouse.
        strip.controller_->RebuildRegions();
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        for (const auto& region : strip.controller_->Regions())
            QVERIFY(!region->IsEditable());
        for (const auto& marker : strip.controller_->Markers())
            QVERIFY(!marker->IsEditable());
        QObject* vamp = strip.Hover(*strip.controller_->Regions().at(0));
        QVERIFY(vamp);
        QVERIFY(!vamp->property("editable").toBool());
    }

    // The vamp of bar 5 (ticks 7680 to 9600) is drawn from base pixel 307,
    // 76 wide: whole pixels that drop 12 ticks of its start and 8 of its
    // length. What the view reports moves it by the pixels of the drag and
    // lands the dragged edge on a beat.
    void a_drag_lands_on_a_beat_data()
    {
        QTest::addColumn<int>("reportedStart");
        QTest::addColumn<int>("reportedEnd");
        QTest::addColumn<bool>("adjustLeft");
        QTest::addColumn<bool>("adjustRight");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // What counts is the distance from the drawn pixel, added to the event's true tick. From
        // 307 to 384 is 77 pixels or 1925 ticks; 7680 + 1925 = 9605, nearest to 9600. Three pixels
        // are 75 ticks and fall back to 7680.
        QTest::newRow("one bar right, length kept") << 384 << 460 << false << false << 9600 << 11520;
        QTest::newRow("a little: back on its beat") << 310 << 386 << false << false << 7680 << 9600;
        QTest::newRow("past the song's end: the last beat it fits from")
            << 2000 << 2076 << false << false << int(kSongOneLength - 1920) << int(kSongOneLength);
        // Only the dragged edge moves. From 307 to 290 is -425 ticks, and 7255 goes to 7200. In
        // the next row 73 pixels take the edge to 9505, whose nearest beat is the right edge
        // itself at 9600, so it stops a beat earlier at 9120.
        QTest::newRow("left edge out to the beat before") << 290 << 383 << true << false << 7200 << 9600;
        QTest::newRow("left edge into the right: a beat short") << 380 << 383 << true << false << 9120 << 9600;
        // The right edge is drawn at 307 + 76 = 383. To 400 that is 17 pixels or 425 ticks, and
        // 10025 goes to 10080. Pulled back to 310 it would reach the start, so it is held one beat
        // after it at 8160.
        QTest::newRow("right edge out to the next beat") << 307 << 400 << false << true << 7680 << 10080;
        QTest::newRow("right edge into the left: a beat short") << 307 << 310 << false << true << 7680 << 8160;
        QTest::newRow("right edge past the end: the song's end")
            << 307 << 2000 << false << true << 7680 << int(kSongOneLength);
    }
    void a_drag_lands_on_a_beat()
    {
        QFETCH(int, reportedStart);
        QFETCH(int, reportedEnd);
        QFETCH(bool, adjustLeft);
        QFETCH(bool, adjustRight);
        QFETCH(int, start);
        QFETCH(int, end);
        Strip strip;
        strip.LoadFirstSong();
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        QSignalSpy drags(strip.controller_.get(), &TimelineController::EditDraggedSignal);
        QObject* vamp = strip.Hover(*strip.controller_->Regions().at(0));
        QVERIFY(vamp);
        const cmn::KivoEvent* event = strip.controller_->Regions().at(0)->GetEvent();
        QCOMPARE(event->abs_time(), 4 * 1920u);
        // Emits the view's signal directly with chosen pixels, which tests the controller's
        // rounding without the mouse. The event in the change log isn't moved here; the controller
        // only reports where it should go.
        QMetaObject::invokeMethod(vamp, "dragged", Q_ARG(int, reportedStart), Q_ARG(int, reportedEnd),
                                  Q_ARG(bool, adjustLeft), Q_ARG(bool, adjustRight));
        QCOMPARE(drags.count(), 1);
        QCOMPARE(drags.at(0).at(0).value<const cmn::KivoEvent*>(), event);
        QCOMPARE(drags.at(0).at(1).toInt(), start);
        QCOMPARE(drags.at(0).at(2).toInt(), end);
        QCOMPARE(drags.at(0).at(3).toBool(), adjustLeft);
        QCOMPARE(drags.at(0).at(4).toBool(), adjustRight);
        // the following pauses for a while
        QVERIFY(!strip.controller_->IsFollowingView());
        QTRY_VERIFY_WITH_TIMEOUT(strip.controller_->IsFollowingView(), kWait);
    }

    void a_marker_dragged_past_the_songs_end_lands_on_its_last_beat()
    {
        Strip strip;
        strip.LoadFirstSong();
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        QSignalSpy drags(strip.controller_.get(), &TimelineController::EditDraggedSignal);
        QObject* theme = strip.Hover(*strip.controller_->Markers().at(1));
        QVERIFY(theme);
        // a point: its end is its start, whatever the label's width
        QMetaObject::invokeMethod(theme, "dragged", Q_ARG(int, 2000), Q_ARG(int, 2040));
        QCOMPARE(drags.count(), 1);
        // 2000 is far past the strip's 1152 pixels of song, so the marker goes to the last beat,
        // 28800 - 480 = 28320. The song's end itself isn't allowed, as a marker there would stand
        // after the last beat.
        QCOMPARE(drags.at(0).at(1).toInt(), int(kSongOneLength - 480));
        QCOMPARE(drags.at(0).at(2).toInt(), int(kSongOneLength - 480));
    }

    void a_mouse_drag_of_a_region_moves_it_by_whole_beats_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("start");
        // Window pixels are divided by the scale before they become ticks. At 1.5, 115 pixels are
        // about 76.7 base pixels or 1917 ticks, which goes to the bar. At 1.37, 132 pixels are
        // about 2409 ticks, which goes to a bar and a beat. 68 pixels at scale 1.0 are 1700 ticks,
        // and 9380 is still nearer to 9600 than to 9120.
        QTest::newRow("one bar at scale 1") << 1.0 << 77 << 9600;
        QTest::newRow("one bar at scale 1.5") << 1.5 << 115 << 9600;
        QTest::newRow("half a beat short of a bar: the bar") << 1.0 << 68 << 9600;
        QTest::newRow("a bar and a beat at scale 1.37") << 1.37 << 132 << 10080;
    }
    void a_mouse_drag_of_a_region_moves_it_by_whole_beats()
    {
        QFETCH(double, scale);
        QFETCH(int, dx);
        QFETCH(int, start);
        Strip strip;
        strip.LoadFirstSong();
        strip.View()->setProperty("viewScale", scale);
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        QSignalSpy drags(strip.controller_.get(), &TimelineController::EditDraggedSignal);
        auto* vamp = qobject_cast<QQuickItem*>(strip.Hover(*strip.controller_->Regions().at(0)));
        QVERIFY(vamp);
        const QPoint from = vamp->mapToScene(QPointF(vamp->width() / 2, vamp->height() / 2)).toPoint();
        // The pointer goes there in ten small moves, as a single jump isn't how a drag arrives.
        // Release is at the full distance, so the division of dx by ten loses nothing at the end.
        QTest::mousePress(&strip.window_, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&strip.window_, from + QPoint(dx * step / 10, 0));
        QTest::mouseRelease(&strip.window_, Qt::LeftButton, {}, from + QPoint(dx, 0));
        QCOMPARE(drags.count(), 1);
        QCOMPARE(drags.at(0).at(1).toInt(), start);
        QCOMPARE(drags.at(0).at(2).toInt(), start + 1920);
        QCOMPARE(drags.at(0).at(3).toBool(), false);
        QCOMPARE(drags.at(0).at(4).toBool(), false);
    }

    void a_drag_whose_edit_rebuilds_the_strip_keeps_the_dragged_item_alive()
    {
        Strip strip;
        strip.LoadFirstSong();
        // as the edit controller does after moving the event
        int rebuilt = 0;
        // Rebuilding from inside the signal replaces the entry and lets go of the view that is
        // still emitting it. Deleting that view at once would return into a destroyed object.
        connect(strip.controller_.get(), &TimelineController::EditDraggedSignal, strip.controller_.get(),
                [&] { strip.controller_->RebuildRegions(); ++rebuilt; });
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        QPointer<QObject> vamp = strip.Hover(*strip.controller_->Regions().at(0));
        QVERIFY(vamp);
        // A QPointer turns null when its object is deleted, which makes the moment visible: still
        // set right after the signal, though the view is already hidden, and null once the event
        // loop has carried out the deferred deletion.
        QPointer<QObject> itemBefore = strip.controller_->RowOf(*strip.controller_->Regions().at(0))->Live();
        QMetaObject::invokeMethod(vamp, "dragged", Q_ARG(int, 100), Q_ARG(int, 180), Q_ARG(bool, false),
                                  Q_ARG(bool, false));
        QCOMPARE(rebuilt, 1);
        QVERIFY(itemBefore); // still there: it was inside its own signal
        QVERIFY(!vamp->property("visible").toBool());
        QCOMPARE(strip.controller_->Regions().size(), std::size_t(5));
        QTRY_VERIFY_WITH_TIMEOUT(!itemBefore, kWait);
    }

    void a_click_on_an_item_selects_it_alone()
    {
        Strip strip;
        strip.LoadFirstSong();
        QVERIFY(QTest::qWaitForWindowExposed(&strip.window_));
        QSignalSpy selected(strip.controller_.get(), &TimelineController::EditSelectedSignal);
        const auto& regions = strip.controller_->Regions();
        QMetaObject::invokeMethod(strip.Hover(*regions.at(1)), "clicked");
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).value<const cmn::KivoEvent*>(), regions.at(1)->GetEvent());
        QVERIFY(regions.at(1)->IsSelected());
        // Hovering the first region gives it its view; the click on it then has to take the
        // selection away from the other one. At no time may two entries be selected.
        QObject* first = strip.Hover(*regions.at(0));
        QVERIFY(first);
        QMetaObject::invokeMethod(first, "clicked");
        QVERIFY(regions.at(0)->IsSelected());
        QVERIFY(!regions.at(1)->IsSelected());
        // the view shows the selection, and the row draws the other one plain
        QVERIFY(first->property("selected").toBool());
        // labels of keys are not connected
        QObject* key = strip.Hover(*strip.controller_->Keys().at(0));
        QVERIFY(key);
        QMetaObject::invokeMethod(key, "doubleClicked");
        QSignalSpy doubles(strip.controller_.get(), &TimelineController::EditDoubleClickedSignal);
        QMetaObject::invokeMethod(key, "doubleClicked");
        QCOMPARE(doubles.count(), 0);
        QMetaObject::invokeMethod(first, "doubleClicked");
        QCOMPARE(doubles.count(), 1);
    }

    void a_list_pick_selects_and_shows_its_item_even_while_following_pauses()
    {
        Strip strip;
        strip.LoadFirstSong();
        const auto& regions = strip.controller_->Regions();
        // the tempo scale of bars 11 and 12, far right of the view's start
        const TimelineEntry* tempoScale = nullptr;
        for (const auto& region : regions)
            if (region->GetRegionType() == TimeRegionController::kTempoScale)
                tempoScale = region.get();
        QVERIFY(tempoScale);
        // The view is put back to the start and following is paused, so a scroll seen below can
        // only come from the pick itself. The scale's start in bar 11 is base pixel 768, beyond
        // the 680 in view.
        QMetaObject::invokeMethod(strip.View(), "setViewStart", Q_ARG(int, 0));
        strip.controller_->PauseViewFollow(5000); // as the selection change does
        strip.controller_->HighlightEventItem(MakeEventInfoItem(*tempoScale->GetEvent()));
        for (const auto& region : regions)
            QCOMPARE(region->IsSelected(), region.get() == tempoScale);
        QCOMPARE(strip.View()->property("viewStart").toInt(), 10 * 1920 / 25);

        MarkerInfoItem theme;
        theme.name = "Theme";
        theme.tick = 8 * 1920;
        strip.controller_->HighlightMarkerItem(theme);
        QVERIFY(!strip.controller_->Markers().at(0)->IsSelected());
        QVERIFY(strip.controller_->Markers().at(1)->IsSelected());
        // "Theme" starts at base pixel 614, left of the view's start at 768, and the view still
        // stays. A marker picked this way is only selected; moving to it goes through the marker
        // list's notification.
        QCOMPARE(strip.View()->property("viewStart").toInt(), 10 * 1920 / 25); // not scrolled
    }

    void the_main_window_shows_the_first_songs_timeline()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        fixture::QuietPlayerFactory factory;
        {
            QQmlApplicationEngine engine;
            kivo::qt::AddModuleImportPath(engine);
            // The controller is made inside the block and the factory and folder outside it, so
            // both outlive it. After the block the pending deletions are carried out, before the
            // factory goes.
            kivo::qt::MusicalMainController main(&engine, &factory);
            QVERIFY(main.GetTimeline());
            QObject* timeline = main.GetQmlObject()->property("timelineControl").value<QObject*>();
            QVERIFY(timeline);
            // the player's song-loaded notification reaches the timeline
            QTRY_COMPARE_WITH_TIMEOUT(timeline->property("baseWidth").toInt(),
                                      static_cast<int>(kSongOneLength / 25.0 + 200), kWait);
            QCOMPARE(main.GetEditModel()->GetSongNumber(), std::string("1"));
            // and its items
            QCOMPARE(main.GetTimeline()->Regions().size(), std::size_t(5));
            QCOMPARE(main.GetTimeline()->Markers().size(), std::size_t(2));

            // and so does its playhead notification
            main.DispatchPlayerEvent(13, 1008, QString());
            auto* playhead = timeline->property("playheadItem").value<QObject*>();
            QCOMPARE(playhead->property("basePos").toInt(), 40);

            auto* window = qobject_cast<QQuickWindow*>(main.GetQmlObject());
            QVERIFY(window);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QImage image = window->grabWindow();
            QVERIFY(!image.isNull());
            const QByteArray out = qgetenv("KIVO_TEST_OUTPUT_DIR");
            if (!out.isEmpty()) {
                QDir().mkpath(QString::fromLocal8Bit(out));
                QVERIFY(image.save(QString::fromLocal8Bit(out) + "/main_window_timeline.png"));
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The user drags items of the real main window with the mouse; the
    // change log takes where they were dropped.
    void dragged_items_are_moved_in_the_change_log_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("secondSong");
        QTest::addColumn<int>("toBase"); // where the item's position is dropped, in base pixels
        QTest::addColumn<uint>("start");
        QTest::addColumn<uint>("end");
        // the vamp of bar 5 one bar right: bar 6 to bar 7, one bar long
        QTest::newRow("vamp") << "vamp" << false << 384 << 9600u << 11520u;
        // the marker "Theme" past the song's end: on its last beat
        QTest::newRow("marker to the end") << "marker" << false << 1190 << kSongOneLength - 480 << 0u;
        // the second song's OSC cue from its pickup beat one bar on
        QTest::newRow("cue glyph") << "glyph" << true << 96 << 2400u << 0u;
    }
    void dragged_items_are_moved_in_the_change_log()
    {
        QFETCH(QString, kind);
        QFETCH(bool, secondSong);
        QFETCH(int, toBase);
        QFETCH(uint, start);
        QFETCH(uint, end);
        MainWindow window;
        QVERIFY(window.Shown());
        if (secondSong) {
            QMetaObject::invokeMethod(window.main_->GetQmlObject(), "nextSong");
            QVERIFY(window.WaitForSong("2"));
        }
        const TimelineController& timeline = *window.Timeline();
        // The entry is looked up anew at each use. An edit rebuilds the strip and its entries, so
        // a pointer taken before the drop mustn't be used after it.
        const auto item = [&]() -> const TimelineEntry* {
            if (kind == "vamp")
                return timeline.Regions().at(0).get();
            if (kind == "marker")
                return timeline.Markers().at(1).get();
            return timeline.Glyphs().at(0).get();
        };
        const auto eventOf = [&] { return item()->GetEvent(); };
        auto* view = fixture::HoverEntry(window.window_, timeline, *item());
        QVERIFY(view);
        QVERIFY(view->property("basePosition").toDouble() < toBase);
        // gripped at its body's middle, its label's start, its glyph's centre
        const double grip = kind == "vamp" ? view->width() / 2 : kind == "marker" ? 8.0 : 10.0;
        const double gripOffset = kind == "glyph" ? 0.0 : grip;
        const QPoint from = view->mapToScene(QPointF(grip, view->height() / 2)).toPoint();
        const QPoint to(qRound(window.Content()->mapToScene(QPointF(toBase + gripOffset, 0)).x()), from.y());
        // The strip doesn't scroll during the drag, so the target has to be inside the window
        // already. This fails with a clear cause if the window is ever made narrower.
        QVERIFY(to.x() < window.window_->width());
        QTest::mousePress(window.window_, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(window.window_, from + (to - from) * step / 20);
        QTest::mouseRelease(window.window_, Qt::LeftButton, {}, to);

        // The change reaches the log through the event loop, so it is waited for. The event is
        // read through eventOf in each try and so comes from the current entry.
        QTRY_COMPARE_WITH_TIMEOUT(eventOf()->abs_time(), start, kWait);
        QCOMPARE(eventOf()->abs_time() + eventOf()->GetLengthTicks(), end == 0 ? start : end);
    }

    // The user sets a second marker on the bar of "Theme": both labels
    // stay readable, neither over the other nor over the edits row.
    void two_markers_on_one_bar_both_stay_readable_data()
    {
        QTest::addColumn<uint>("tick");
        QTest::addColumn<double>("scale");
        // "Theme" is at tick 15360. A beat is 19 pixels at scale 1.0 and 48 at 2.5, and a bar at
        // 0.4 is about 31, all of them close enough for labels to meet on one line.
        QTest::newRow("on one tick") << 8 * 1920u << 1.0;
        QTest::newRow("a beat apart") << 8 * 1920u + 480 << 1.0;
        QTest::newRow("a beat apart, zoomed in") << 8 * 1920u + 480 << 2.5;
        QTest::newRow("a bar apart, zoomed out") << 9 * 1920u << 0.4;
    }
    void two_markers_on_one_bar_both_stay_readable()
    {
        QFETCH(uint, tick);
        QFETCH(double, scale);
        MainWindow window;
        QVERIFY(window.Shown());
        CL::Editor* editor = window.main_->GetEditModel()->GetShowManager()->PauseAndGetEditor();
        QVERIFY(editor);
        // The id is asked for at the same tick and kind the marker is then made with. The edit
        // goes through the edit controller as the user's does, which is what brings the third
        // marker onto the timeline.
        const std::uint32_t id = editor->GetSuggestedEventIdAtTick(tick, codes::kMarker);
        QVERIFY(window.main_->GetEditController()->onKivoMakeEvent(CL::Marker(tick, "Bridge", id)));
        QObject* view = window.main_->GetQmlObject()->property("timelineControl").value<QObject*>();
        view->setProperty("viewScale", scale);

        const auto& markers = window.Timeline()->Markers();
        QCOMPARE(markers.size(), std::size_t(3));

        auto* edits = qobject_cast<QQuickItem*>(view->property("editsBar").value<QObject*>());
        const qreal editsTop = edits->mapToItem(window.Content(), QPointF(0, 0)).y();
        std::vector<QRectF> labels;
        for (const auto& marker : markers) {
            // the pointer reaches each where the view shows it; the labels
            // are compared where they stand in the content
            QMetaObject::invokeMethod(view, "setViewStart", Q_ARG(int, std::max(0, marker->basePosition - 40)));
            auto* item = fixture::HoverEntry(window.window_, *window.Timeline(), *marker);
            QVERIFY(item);
            QVERIFY(item->property("visibleLabel").toBool());
            auto* label = item->findChild<QQuickItem*>(QStringLiteral("label"));
            QVERIFY(label->isVisible());
            // Measured in the content and not in the window, because the view is scrolled between
            // the markers. Window positions of different scrolls couldn't be compared.
            const QRectF rect = label->mapRectToItem(window.Content(), QRectF(0, 0, label->width(), label->height()));
            QVERIFY2(rect.bottom() <= editsTop, qPrintable(item->property("labelText").toString()));
            labels.push_back(rect);
        }
        // Each pair is compared once; three markers make three pairs. This is why the second loop
        // starts after the first one's index.
        for (std::size_t i = 0; i < labels.size(); ++i) {
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                QVERIFY(!labels[i].intersects(labels[j]));
        }
        // the one standing alone keeps to the row
        QCOMPARE(markers.at(0)->lane, 0);
    }

    // The user turns to the score, goes on to the next song there and comes
    // back: the ruler shows that song's bars without a zoom.
    void the_ruler_shows_a_song_changed_while_the_score_was_shown()
    {
        fixture::UserFolder folder;
        folder.InstallDemoShow();
        fixture::QuietPlayerFactory factory;
        {
            QQmlApplicationEngine engine;
            kivo::qt::AddModuleImportPath(engine);
            kivo::qt::MusicalMainController main(&engine, &factory);
            auto* window = qobject_cast<QQuickWindow*>(main.GetQmlObject());
            QVERIFY(window);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QTRY_COMPARE_WITH_TIMEOUT(main.GetEditModel()->GetSongNumber(), std::string("1"), kWait);
            auto* tabs = window->findChild<QObject*>(QStringLiteral("modeTabs"));
            QVERIFY(tabs);
            tabs->setProperty("currentIndex", 1);
            QTRY_VERIFY_WITH_TIMEOUT(!window->findChild<QQuickItem*>(QStringLiteral("musicEditPage"))->isVisible(),
                                     kWait);
            // Let the hidden page be drawn once, as a real window is.
            QVERIFY(!window->grabWindow().isNull());

            // The song changes while the timeline's page is hidden and has been drawn hidden.
            // Nothing zooms or scrolls afterwards, so the ruler has to bring itself up to date
            // when the page is shown again.
            QMetaObject::invokeMethod(main.GetQmlObject(), "nextSong");
            QTRY_COMPARE_WITH_TIMEOUT(main.GetEditModel()->GetSongNumber(), std::string("2"), kWait);
            QVERIFY(!window->grabWindow().isNull());
            tabs->setProperty("currentIndex", 0);
            QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QQuickItem*>(QStringLiteral("musicEditPage"))->isVisible(),
                                     kWait);

            // The second song's second bar line (its first stands too close
            // to the pickup's line to be shown).
            const kivo::qt::BarsBeatsViewController* ruler = main.GetTimeline()->Ruler();
            const kivo::qt::BarController* secondBar = nullptr;
            for (const auto& line : ruler->Lines()) {
                // Looked up by label because the pickup puts other lines before it, so its index
                // isn't simply the bar's number.
                if (line->IsBar() && line->Label() == QLatin1String("2"))
                    secondBar = line.get();
            }
            QVERIFY(secondBar);
            QVERIFY(secondBar->IsVisible());
            QObject* timeline = main.GetQmlObject()->property("timelineControl").value<QObject*>();
            auto* content = timeline->findChild<QQuickItem*>(QStringLiteral("timelineContent"));
            // The ruler draws its lines itself, so there is no item per line to look for. The
            // pixel at the line's x, 4 pixels below the content's top, is compared with the bar
            // colour until a frame shows it.
            const QPoint line = content->mapToScene(QPointF(secondBar->GetX(), 4)).toPoint();
            const QColor barColor = QColor("#282828").lighter(200);
            QTRY_COMPARE_WITH_TIMEOUT(window->grabWindow().pixelColor(line), barColor, kWait);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Provides main with an application object that can show windows, and runs the tests in the order
// they are declared. The moc file has to be included after the class, since Q_OBJECT is used in a
// source file and not in a header.
QTEST_MAIN(TestTimelineController)
#include "tst_timeline_controller.moc"
