// Builds a show with one 300-bar song carrying 100 change-log events and
// prints, for the real timeline view and its controller:
//   - the time of a song change (bars and beats, strip width and every item)
//     and of a rebuild after an edit, best and median of several: the call
//     itself, and until the frame that shows it has been drawn and the items
//     let go have been deleted; and the ruler's share of it. The first song
//     change, which also loads the views' types, is given on its own;
//   - frame times while the song plays at view scale 1.0 and 0.15: the work
//     of one frame from the playhead notification to the end of the frame.
//   timeline_bench [rebuilds] [frames per scale]      (default 20 and 600)
#include "bars_beats_view_controller.h"
#include "edit_model.h"
#include "qml_engine_setup.h"
#include "show_manager.h"
#include "timeline_controller.h"

#include "kivo_core/change_log_data.h"
#include "kivo_core/change_log_file.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/midi_input.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/player_options.h"
#include "kivo_player_core/show_data.h"
#include "kivo_player_core/show_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

namespace {

constexpr std::uint32_t kBar = 1920;
constexpr std::uint32_t kBars = 300;

class NoMidi : public kivo::player::MidiInput
{
public:
    std::vector<std::string> SourceNames() override { return {}; }
    void Open(unsigned, MessageFunction) override {}
    void Close() override {}
};

// One song of 300 bars of 4/4 with a few tempo, key and 3/4 sections.
kivo::player::ShowData LongShow()
{
    kivo::player::SongData song;
    song.number = "1";
    song.name = "Long Song";
    song.length = kBars * kBar;
    song.audioEndTick = song.length;
    for (std::uint32_t bar = 0; bar < kBars; bar += 50)
        song.tempoMap.push_back({bar * kBar, 100.0 + bar / 5.0});
    song.meterMap = {{0, 4, 4}};
    for (std::uint32_t bar = 0; bar < kBars; bar += 40)
        song.keyMap.push_back({bar * kBar, static_cast<int>(bar / 40 % 7) - 3, 0});
    kivo::player::ShowData show;
    show.name = "Timeline Bench";
    show.songs = {song};
    return show;
}

// 100 events: 30 markers, 10 each of vamps, cuts, repeats, skips and
// caesuras, 5 each of transpositions, tempo scales, click changes and OSC
// cues, each range in bars of its own.
CL::ChangeLogData LongLog()
{
    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(1, 0);
    data.networks = {CL::NetworkPath("Desk", "net-1", "127.0.0.1", 53000)};
    CL::SongLog log("1");
    std::uint32_t id = 1;
    for (std::uint32_t i = 0; i < 30; ++i)
        log.Add(CL::Marker(i * 10 * kBar, "Marker " + std::to_string(i + 1), id++));
    std::uint32_t bar = 1;
    const auto range = [&bar](std::uint32_t length) {
        const std::uint32_t start = bar * kBar;
        bar += length + 1;
        return std::make_pair(start, start + length * kBar);
    };
    for (int i = 0; i < 10; ++i) {
        auto [s, e] = range(1);
        log.Add(CL::Vamp(s, e, id++, 2));
        std::tie(s, e) = range(1);
        log.Add(CL::Cut(s, e, id++, 0));
        std::tie(s, e) = range(1);
        log.Add(CL::Repeat(s, e, id++, 2));
        std::tie(s, e) = range(1);
        log.Add(CL::Fermata(s, e, id++, 0));
        log.Add(CL::Caesura(bar * kBar + 960, id++, 0));
        ++bar;
    }
    for (int i = 0; i < 5; ++i) {
        auto [s, e] = range(2);
        log.Add(CL::Transpose(s, e, id++, 2));
        std::tie(s, e) = range(2);
        log.Add(CL::TempoScale(s, e, id++, 0.9));
        std::tie(s, e) = range(1);
        log.Add(CL::Click(s, e, id++, 2));
        log.Add(CL::Osc(bar * kBar, id++, CL::OscProperties("/cue " + std::to_string(i), "net-1")));
        ++bar;
    }
    data.songs["1"] = log;
    return data;
}

struct Figures
{
    double best = 0;
    double median = 0;
    double p95 = 0;
    double worst = 0;
    double mean = 0;
};

Figures Summarise(std::vector<double> ms)
{
    Figures f;
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    f.best = ms.front();
    f.worst = ms.back();
    f.median = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    double sum = 0;
    for (double m : ms)
        sum += m;
    f.mean = sum / static_cast<double>(ms.size());
    return f;
}

// The machine's load while the figures were taken.
QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(' ', 0, 2);
}

double Ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Lets queued work and deferred deletes run.
void Settle(QQuickWindow& window)
{
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::afterFrameEnd, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    window.requestUpdate();
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// From a rebuild already timed to the end of the frame that shows it, with
// the items it let go deleted.
double UntilShown(QQuickWindow& window, const QElapsedTimer& timer)
{
    QEventLoop loop;
    const auto done = QObject::connect(&window, &QQuickWindow::afterFrameEnd, &loop, &QEventLoop::quit,
                                       Qt::QueuedConnection);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    window.requestUpdate();
    loop.exec();
    QObject::disconnect(done);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return Ms(timer);
}

// One frame: the playhead notification, then everything up to the end of
// the frame it causes.
double Frame(QQuickWindow& window, kivo::qt::TimelineController& controller, int tick)
{
    QEventLoop loop;
    const auto done = QObject::connect(&window, &QQuickWindow::afterFrameEnd, &loop, &QEventLoop::quit,
                                       Qt::QueuedConnection);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    controller.SetPlayheadTick(tick);
    window.requestUpdate();
    loop.exec();
    const double ms = Ms(timer);
    QObject::disconnect(done);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int rebuilds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int frames = argc > 2 ? std::max(10, atoi(argv[2])) : 600;

    QTemporaryDir home;
    const std::string folder = QDir(home.path()).filePath(QStringLiteral("show")).toStdString();
    std::filesystem::create_directories(folder);
    kivo::player::ShowFile::Write(folder + "/" + kivo::player::ShowFile::fileName, LongShow());
    CL::ChangeLogFile::Write(std::filesystem::u8path(folder) / "bench-1.0.logdata", LongLog());

    kivo::player::PlayerOptions options;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
    options.midi = std::make_unique<NoMidi>();
    std::shared_ptr<Interface> player = std::make_shared<kivo::Pellora2Interface>(
        folder, home.path().toStdString(), nullptr, std::move(options));
    auto showManager = std::make_shared<kivo::ShowManager>(player);
    auto editModel = std::make_shared<kivo::qt::EditModel>(showManager, false);

    QQmlEngine engine;
    kivo::qt::AddModuleImportPath(engine);
    QQmlComponent component(&engine,
                            QUrl(QStringLiteral("qrc:/qt/qml/com/velmoraworks/musical_ui/qml/timeline/TimeLineEditPanel.qml")));
    std::unique_ptr<QQuickItem> panel(qobject_cast<QQuickItem*>(component.create()));
    if (!panel) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(1366, 220);
    panel->setParentItem(window.contentItem());
    panel->setWidth(1366);
    window.show();
    QObject* timeline = panel->property("timelineControl").value<QObject*>();
    Permissions permissions;
    permissions.edit = true;
    kivo::qt::TimelineController controller(timeline, &engine, player, showManager, editModel, false, &permissions,
                                            false);
    Settle(window);

    std::printf("timeline bench: %u bars, %zu change-log events, platform %s, load average %s\n", kBars,
                player->GetSongLog().Size(), qPrintable(QGuiApplication::platformName()), qPrintable(LoadAverage()));

    std::vector<double> songChanges;
    std::vector<double> songChangesShown;
    std::vector<double> edits;
    std::vector<double> editsShown;
    std::vector<double> rulers;
    for (int i = 0; i < rebuilds; ++i) {
        QElapsedTimer timer;
        timer.start();
        controller.OnSongLoaded("1");
        songChanges.push_back(Ms(timer));
        songChangesShown.push_back(UntilShown(window, timer));
        Settle(window);
        timer.restart();
        controller.RebuildRegions();
        edits.push_back(Ms(timer));
        editsShown.push_back(UntilShown(window, timer));
        Settle(window);
        timer.restart();
        controller.Ruler()->Layout();
        rulers.push_back(Ms(timer));
        Settle(window);
    }
    // The first song change also loads the item views' types.
    std::printf("first song change (cold):         %.2f ms, until shown %.2f ms\n", songChanges.front(),
                songChangesShown.front());
    if (songChanges.size() > 1) {
        songChanges.erase(songChanges.begin());
        songChangesShown.erase(songChangesShown.begin());
    }
    const Figures song = Summarise(songChanges);
    const Figures songShown = Summarise(songChangesShown);
    const Figures edit = Summarise(edits);
    const Figures editShown = Summarise(editsShown);
    const Figures ruler = Summarise(rulers);
    std::printf("song change (bars, width, items): best %.2f ms, median %.2f ms, worst %.2f ms\n", song.best,
                song.median, song.worst);
    std::printf("  until shown, old items deleted: best %.2f ms, median %.2f ms, worst %.2f ms\n", songShown.best,
                songShown.median, songShown.worst);
    std::printf("rebuild after an edit:            best %.2f ms, median %.2f ms, worst %.2f ms\n", edit.best,
                edit.median, edit.worst);
    std::printf("  until shown, old items deleted: best %.2f ms, median %.2f ms, worst %.2f ms\n", editShown.best,
                editShown.median, editShown.worst);
    std::printf("ruler layout alone:               best %.2f ms, median %.2f ms, worst %.2f ms (%zu lines)\n",
                ruler.best, ruler.median, ruler.worst, controller.Ruler()->Lines().size());

    player->Play();
    for (const double scale : {1.0, 0.15}) {
        controller.SetViewScale(scale);
        QMetaObject::invokeMethod(timeline, "setViewStart", Q_ARG(int, 0));
        Settle(window);
        // Four times the real pace, so that the view also scrolls to follow.
        const int step = 64;
        std::vector<double> ms;
        int tick = 0;
        for (int i = 0; i < frames; ++i) {
            tick = (tick + step) % static_cast<int>(kBars * kBar);
            ms.push_back(Frame(window, controller, tick));
        }
        const Figures f = Summarise(ms);
        std::printf("frames at scale %.2f: mean %.2f ms, median %.2f ms, p95 %.2f ms, worst %.2f ms (%d frames)\n",
                    scale, f.mean, f.median, f.p95, f.worst, frames);
    }
    std::printf("goal: rebuild under 50 ms, frames under 16 ms; load average now %s\n", qPrintable(LoadAverage()));
    player->Stop();
    player->Shutdown();
    return 0;
}
