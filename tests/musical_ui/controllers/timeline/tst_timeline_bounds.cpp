// The timeline on a show at the show file's bounds for tempo, meter and key
// points and change-log events, on a four-hour song and on the longest one
// a show may hold: the main window opens on it in time and within its
// memory, the timeline holds as many items as on a small show, and its
// rows draw their items and hand the one the user points at its view.
#include "main_window_fixture.h"
#include "process_status.h"
#include "timeline_pointer.h"

#include "edit_model.h"
#include "musical_main_controller.h"
#include "qml_engine_setup.h"
#include "time_region_controller.h"
#include "timeline_controller.h"
#include "timeline_entry.h"
#include "timeline_row.h"
#include "timeline_row_item.h"

#include "kivo_core/change_log_data.h"
#include "kivo_core/change_log_file.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/show_data.h"
#include "kivo_player_core/show_file.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <memory>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

using kivo::player::ShowFile;
using kivo::qt::TimelineController;
using kivo::qt::TimelineEntry;

namespace {

// Until the main window shows the song. The goal is 3 s; a build with
// sanitizers and without optimisation runs some twenty times slower. Item
// views for every item took minutes at these counts even optimised.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr qint64 kOpenMs = 3000;
#else
constexpr qint64 kOpenMs = 180000;
#endif

// The process's peak resident memory, in MB, once the window shows the
// song. The sanitizers' shadow memory and quarantine are no measure of it.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr double kPeakMb = 500;
#else
constexpr double kPeakMb = 0;
#endif

// Four hours at 120 BPM.
constexpr std::uint32_t kFourHours = 4 * 60 * 120 * 480;

// One song of four hours with every tempo, meter and key point a show file
// may hold, and as many change-log events as a song may have: half of them
// markers, the others ranged edits, caesuras and cues by turns.
void InstallShowAtTheBounds(const fixture::UserFolder& folder, std::uint32_t songLength)
{
    folder.InstallDemoShow();
    kivo::player::SongData song;
    song.number = "1";
    song.name = "Bounds";
    song.length = songLength;
    song.audioEndTick = song.length;
    const std::uint32_t tempoStep = song.length / ShowFile::maxTempoPoints;
    for (std::uint32_t i = 0; i < ShowFile::maxTempoPoints; ++i)
        song.tempoMap.push_back({i * tempoStep, 60.0 + i % 120});
    // 4/4 and 3/4 by turns, each change on a bar line of the one before.
    std::uint32_t tick = 0;
    const std::uint32_t meterStep = song.length / ShowFile::maxMeterPoints;
    for (std::uint32_t i = 0; i < ShowFile::maxMeterPoints && tick < song.length; ++i) {
        const std::uint32_t bar = i % 2 ? 1440 : 1920;
        song.meterMap.push_back({tick, i % 2 ? 3u : 4u, 4});
        tick += meterStep / bar * bar;
    }
    const std::uint32_t keyStep = song.length / ShowFile::maxKeyPoints;
    for (std::uint32_t i = 0; i < ShowFile::maxKeyPoints; ++i)
        song.keyMap.push_back({i * keyStep, static_cast<int>(i % 15) - 7, 0});
    song.pages = {{1, 0}};
    song.tracks.push_back({1, "Piano", false, 0, 100, 64, ""});

    kivo::player::ShowData show;
    show.name = fixture::UserFolder::kShowName;
    show.songs = {song};
    show.outputPaths = {{"main", "Main", "", ""}};
    ShowFile::Write(QDir(folder.ShowFolder()).filePath(ShowFile::fileName).toStdString(), show);

    CL::SongLog log("1");
    const std::uint32_t events = CL::ChangeLogFile::kMaxEventsPerSong;
    const std::uint32_t step = song.length / events;
    for (std::uint32_t i = 0; i < events; ++i) {
        const std::uint32_t s = i * step;
        const std::uint32_t e = s + step / 2;
        const std::uint32_t id = i + 1;
        if (i % 2 == 0) {
            log.Add(CL::Marker(s, "Marker " + std::to_string(id), id));
            continue;
        }
        switch (i / 2 % 9) {
        case 0: log.Add(CL::Vamp(s, e, id, 2)); break;
        case 1: log.Add(CL::Cut(s, e, id, 0)); break;
        case 2: log.Add(CL::Repeat(s, e, id, 2)); break;
        case 3: log.Add(CL::Fermata(s, e, id, 0)); break;
        case 4: log.Add(CL::Caesura(s, id, 0)); break;
        case 5: log.Add(CL::Transpose(s, e, id, 2)); break;
        case 6: log.Add(CL::TempoScale(s, e, id, 0.9)); break;
        case 7: log.Add(CL::Click(s, e, id, 2)); break;
        default: log.Add(CL::Osc(s, id, CL::OscProperties("/cue " + std::to_string(id), "net-1"))); break;
        }
    }
    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(1, 0);
    data.networks = {CL::NetworkPath("Desk", "net-1", "127.0.0.1", 53000)};
    data.outputPaths = {CL::OutputPath("main", "Main")};
    data.songs["1"] = log;
    CL::ChangeLogFile::Write(std::filesystem::u8path(folder.ChangeLogPath().toStdString()), data);
}

int CountItems(const QQuickItem* item)
{
    int count = 1;
    for (const QQuickItem* child : item->childItems())
        count += CountItems(child);
    return count;
}

// The real main window, its start-up notice acknowledged before.
class MainWindow
{
public:
    // A song length of 0: the demo show.
    explicit MainWindow(std::uint32_t songLength = 0)
    {
        if (songLength > 0)
            InstallShowAtTheBounds(folder_, songLength);
        else
            folder_.InstallDemoShow();
        QSettings settings(QDir(folder_.UserDataFolder()).filePath("general_settings.kivo"), QSettings::IniFormat);
        settings.setValue("Dialogs/ShowRehearsalNotice", QStringList{"false"});
        settings.sync();
        kivo::qt::AddModuleImportPath(engine_);
    }
    ~MainWindow()
    {
        main_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the window; the milliseconds until a frame shows its first song
    // on the timeline, or -1 when that did not come within the wait.
    qint64 Open(qint64 waitMs)
    {
        QElapsedTimer timer;
        timer.start();
        main_ = std::make_unique<kivo::qt::MusicalMainController>(&engine_, &factory_);
        window_ = qobject_cast<QQuickWindow*>(main_->GetQmlObject());
        if (!window_ || !Timeline())
            return -1;
        while (timer.elapsed() < waitMs) {
            if (main_->GetEditModel()->GetSongNumber() == "1" && !Timeline()->Markers().empty()
                && QTest::qWaitForWindowExposed(window_, 100) && !window_->grabWindow().isNull())
                return timer.elapsed();
            QTest::qWait(10);
        }
        return -1;
    }

    TimelineController* Timeline() const { return main_->GetTimeline(); }
    QQuickItem* Content() const
    {
        QObject* timeline = main_->GetQmlObject()->property("timelineControl").value<QObject*>();
        return timeline->findChild<QQuickItem*>(QStringLiteral("timelineContent"));
    }

    fixture::UserFolder folder_;
    fixture::QuietPlayerFactory factory_;
    QQmlApplicationEngine engine_;
    std::unique_ptr<kivo::qt::MusicalMainController> main_;
    QQuickWindow* window_ = nullptr;
};

} // namespace

class TestTimelineBounds : public QObject
{
    Q_OBJECT

private slots:
    void the_largest_show_opens_in_time_with_as_many_items_as_a_small_one_data()
    {
        QTest::addColumn<std::uint32_t>("songLength");
        QTest::newRow("four hours") << kFourHours;
        QTest::newRow("longest song") << ShowFile::maxSongLength;
    }

    void the_largest_show_opens_in_time_with_as_many_items_as_a_small_one()
    {
        QFETCH(std::uint32_t, songLength);
        int smallShowItems = 0;
        {
            MainWindow demo;
            QVERIFY(demo.Open(kOpenMs) >= 0);
            smallShowItems = CountItems(demo.Content());
        }
        MainWindow window(songLength);
        const qint64 opened = window.Open(kOpenMs + 1);
        const double peakMb = static_cast<double>(test_support::StatusKb("VmHWM:")) / 1024.0;
        qInfo("opened in %lld ms, peak memory %.0f MB", opened, peakMb);
        QVERIFY2(opened >= 0 && opened <= kOpenMs, qPrintable(QStringLiteral("not shown within %1 ms").arg(kOpenMs)));
        if (kPeakMb > 0)
            QVERIFY2(peakMb > 0 && peakMb <= kPeakMb, qPrintable(QStringLiteral("peak %1 MB").arg(peakMb)));
        const TimelineController& timeline = *window.Timeline();
        QCOMPARE(timeline.Tempos().size(), ShowFile::maxTempoPoints);
        QCOMPARE(timeline.Markers().size(), std::size_t(CL::ChangeLogFile::kMaxEventsPerSong / 2));
        // every row one drawing item, whatever it holds
        QCOMPARE(CountItems(window.Content()), smallShowItems);
    }

    // A touch gives no hover first: the press itself brings the item's view,
    // which takes it.
    void a_press_without_a_hover_selects_the_item()
    {
        MainWindow window;
        QVERIFY(window.Open(kOpenMs) >= 0);
        TimelineController& timeline = *window.Timeline();
        const TimelineEntry& cut = *timeline.Regions().at(1);
        QSignalSpy selected(&timeline, &TimelineController::EditSelectedSignal);
        // straight to the window: the test library would move the pointer first
        const QPointF at = fixture::EntryPoint(timeline, cut);
        const QPointF global = window.window_->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.window_, &press);
        QTest::qWait(50);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(window.window_, &release);
        QTRY_COMPARE_WITH_TIMEOUT(selected.count(), 1, 2000);
        QCOMPARE(selected.at(0).at(0).value<const cmn::KivoEvent*>(), cut.GetEvent());
        QVERIFY(cut.IsSelected());
        QCOMPARE(timeline.RowOf(cut)->LiveEntry(), &cut);
    }

    // The rows draw what has no view: the vamp's colour where it stands,
    // the marker's white text, and the live view is not drawn twice.
    void rows_draw_their_items()
    {
        MainWindow window;
        QVERIFY(window.Open(kOpenMs) >= 0);
        const TimelineController& timeline = *window.Timeline();
        const TimelineEntry& vamp = *timeline.Regions().at(0);
        const TimelineEntry& theme = *timeline.Markers().at(1);
        const QImage image = window.window_->grabWindow();
        const QColor body = image.pixelColor(fixture::EntryPoint(timeline, vamp));
        QVERIFY2(body.blue() > 150 && body.red() < 80, qPrintable(body.name()));
        const QRect label = timeline.RowOf(theme)
                                ->Item()
                                ->mapRectToScene(timeline.RowOf(theme)->Item()->EntryBox(theme))
                                .toAlignedRect();
        int bright = 0;
        for (int x = label.left(); x <= label.right(); ++x) {
            for (int y = label.top(); y <= label.bottom(); ++y)
                bright += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        }
        QVERIFY(bright > 10);

        kivo::qt::TimelineRowItem* edits = timeline.RowOf(vamp)->Item();
        auto drawn = edits->DrawnEntries();
        QVERIFY(std::find(drawn.begin(), drawn.end(), &vamp) != drawn.end());
        QVERIFY(fixture::HoverEntry(window.window_, timeline, vamp));
        drawn = edits->DrawnEntries();
        QVERIFY(std::find(drawn.begin(), drawn.end(), &vamp) == drawn.end());
    }
};

QTEST_MAIN(TestTimelineBounds)
#include "tst_timeline_bounds.moc"
