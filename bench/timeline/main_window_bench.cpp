// The edit page inside the real main window (timeline, side lists, edit bar
// and mixer) over a show of two 300-bar songs, each with 100 change-log
// events and 12 mixer tracks. Prints, best, median and worst of several:
//   - song change: from the next/previous song request until the first frame
//     swapped after the player's song change has been taken by the window,
//     and how much of that is the window's own handling of it;
//   - add a marker (through the edit controller, as the marker tool does),
//     undo it, and drag a region one bar on (through the timeline, as the
//     region does): from the call until the next frame swapped;
//   - an animated zoom in and out: the work of each frame, from the
//     animation's step to the frame swapped.
// The first song change, which also loads the views' types, is given on its
// own. The user's data folder is a temporary one. Frames are drawn on the
// GUI thread (render loop "basic" unless QSG_RENDER_LOOP says otherwise), so
// that "shown" is the frame swapped after the change, also under xvfb-run
// with OpenGL.
//   main_window_bench [runs] [zooms]      (default 15 and 6)
#include "demo_show_writer.h"
#include "edit_controller.h"
#include "edit_model.h"
#include "musical_main_controller.h"
#include "pellora_player_factory.h"
#include "qml_engine_setup.h"
#include "show_manager.h"
#include "time_region_controller.h"
#include "timeline_controller.h"
#include "timeline_entry.h"
#include "timeline_units.h"

#include "kivo_core/change_log_data.h"
#include "kivo_core/change_log_file.h"
#include "kivo_core/editor.h"
#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"
#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/interface.h"
#include "kivo_player_core/midi_input.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/player_options.h"
#include "kivo_player_core/show_data.h"
#include "kivo_player_core/show_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

namespace {

constexpr std::uint32_t kBar = 1920;
constexpr std::uint32_t kBars = 300;
constexpr int kWaitMs = 5000;

class NoMidi : public kivo::player::MidiInput
{
public:
    std::vector<std::string> SourceNames() override { return {}; }
    void Open(unsigned, MessageFunction) override {}
    void Close() override {}
};

// The product, with players that make no sound.
class QuietFactory : public kivo::qt::PelloraPlayerFactory
{
public:
    std::unique_ptr<Interface> CreatePlayer(const QString& showFolder,
                                            std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override
    {
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<NoMidi>();
        return std::make_unique<kivo::Pellora2Interface>(showFolder.toStdString(), dataDirectory().toStdString(),
                                                         std::move(oscCallback), std::move(options));
    }
};

// Times the window's frames and the animation steps, as the event loop
// hands them out.
class BenchApplication : public QGuiApplication
{
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        const bool frame = type == QEvent::UpdateRequest && receiver == window;
        const bool step = type == QEvent::Timer && IsAnimationDriver(receiver);
        const bool dispatch = type == QEvent::MetaCall && receiver == mainController;
        if (!frame && !step && !dispatch)
            return QGuiApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool result = QGuiApplication::notify(receiver, event);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (frame) {
            lastFrameMs = ms + pendingStepMs;
            pendingStepMs = 0;
            if (frameLog)
                frameLog->push_back(lastFrameMs);
        } else if (step) {
            pendingStepMs += ms;
        } else {
            dispatchMs += ms;
        }
        return result;
    }

    QObject* window = nullptr;
    QObject* mainController = nullptr;
    double lastFrameMs = 0;
    double pendingStepMs = 0;
    double dispatchMs = 0;
    // When set, every frame's time goes here.
    std::vector<double>* frameLog = nullptr;

private:
    static bool IsAnimationDriver(QObject* receiver)
    {
        const char* name = receiver->metaObject()->className();
        return std::strstr(name, "AnimationDriver") || std::strstr(name, "UnifiedTimer");
    }
};

kivo::player::SongData LongSong(const std::string& number, const std::string& name, std::uint32_t page)
{
    kivo::player::SongData song;
    song.number = number;
    song.name = name;
    song.length = kBars * kBar;
    song.audioEndTick = song.length;
    for (std::uint32_t bar = 0; bar < kBars; bar += 50)
        song.tempoMap.push_back({bar * kBar, 100.0 + bar / 5.0});
    song.meterMap = {{0, 4, 4}};
    for (std::uint32_t bar = 0; bar < kBars; bar += 40)
        song.keyMap.push_back({bar * kBar, static_cast<int>(bar / 40 % 7) - 3, 0});
    song.pages = {{page, 0}, {page + 1, kBars / 2 * kBar}};
    static const char* const kInstruments[] = {"Piano", "Bass", "Guitar", "Strings", "Brass", "Reeds", "Synth",
                                               "Harp"};
    std::uint16_t id = 1;
    for (const char* instrument : kInstruments)
        song.tracks.push_back({id++, instrument, false, 0, 100, 64, ""});
    // Track 9 takes the drum kits.
    song.tracks.push_back({id++, "Drums", false, 0, 100, 64, ""});
    for (const char* voice : {"Soprano", "Alto", "Tenor"})
        song.tracks.push_back({id++, voice, true, 52, 96, 64, ""});
    return song;
}

// 100 events: 30 markers, 10 each of vamps, cuts, repeats, skips and
// caesuras, 5 each of transpositions, tempo scales, click changes and OSC
// cues, each range in bars of its own.
CL::SongLog LongLog(const std::string& number)
{
    CL::SongLog log(number);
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
    return log;
}

// The demo show's folder with its songs and change log replaced by long ones.
void InstallLongShow(const QString& userDataFolder)
{
    const std::string folder = kivo::demo::DemoShowWriter::Install(userDataFolder.toStdString());
    kivo::player::ShowData show;
    show.name = kivo::demo::DemoShowWriter::showName;
    show.songs = {LongSong("1", "Long Song", 1), LongSong("2", "Longer Song", 3)};
    show.outputPaths = {{"main", "Main", "", ""}};
    kivo::player::ShowFile::Write(folder + "/" + kivo::player::ShowFile::fileName, show);

    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(1, 0);
    data.networks = {CL::NetworkPath("Desk", "net-1", "127.0.0.1", 53000)};
    data.outputPaths = {CL::OutputPath("main", "Main")};
    data.songs["1"] = LongLog("1");
    data.songs["2"] = LongLog("2");
    CL::ChangeLogFile::Write(std::filesystem::u8path(folder) / kivo::demo::DemoShowWriter::changeLogName, data);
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

// The GUI thread's own processor time: less hit by other work on the
// machine than the time on the clock.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Lets queued work, deferred deletes and a frame run.
void Settle(QQuickWindow& window)
{
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    window.requestUpdate();
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until the first frame swapped once done() holds; the
// time on the timer then, or -1 when that did not come in time.
double UntilShown(QQuickWindow& window, const QElapsedTimer& timer, const std::function<bool()>& done)
{
    QEventLoop loop;
    double shown = -1;
    bool requested = false;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!requested && done()) {
            requested = true;
            window.requestUpdate();
        }
    });
    const auto swapped = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &loop,
        [&] {
            if (shown < 0 && done()) {
                shown = Ms(timer);
                loop.quit();
            }
        },
        Qt::DirectConnection);
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    poll.start();
    if (done()) {
        requested = true;
        window.requestUpdate();
    }
    loop.exec();
    QObject::disconnect(swapped);
    return shown;
}

struct Path
{
    const char* name;
    std::vector<double> shown;
    std::vector<double> cpu;
    std::vector<double> handling;
    std::vector<double> frame;
};

void Print(const Path& path)
{
    const Figures shown = Summarise(path.shown);
    const Figures handling = Summarise(path.handling);
    const Figures frame = Summarise(path.frame);
    const Figures cpu = Summarise(path.cpu);
    std::printf("%-12s until shown: best %6.2f ms, median %6.2f ms, worst %6.2f ms"
                " | GUI thread cpu %6.2f ms, call %6.2f ms, frame %5.2f ms (medians)\n",
                path.name, shown.best, shown.median, shown.worst, cpu.median, handling.median, frame.median);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    BenchApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(2, atoi(argv[1])) : 15;
    const int zooms = argc > 2 ? std::max(1, atoi(argv[2])) : 6;

    QuietFactory factory;
    InstallLongShow(QDir(home.path()).filePath(factory.productKey));

    QElapsedTimer startTimer;
    startTimer.start();
    auto engine = std::make_unique<QQmlApplicationEngine>();
    kivo::qt::AddModuleImportPath(*engine);
    auto main = std::make_unique<kivo::qt::MusicalMainController>(engine.get(), &factory);
    auto* window = qobject_cast<QQuickWindow*>(main->GetQmlObject());
    if (!window || !main->GetEditController() || !main->GetTimeline()) {
        std::fprintf(stderr, "the main window did not open on the show\n");
        return 1;
    }
    app.window = window;
    app.mainController = main.get();
    kivo::qt::EditController& edit = *main->GetEditController();
    kivo::qt::TimelineController& timeline = *main->GetTimeline();
    kivo::qt::EditModel& editModel = *main->GetEditModel();
    Interface& player = *main->GetPlayer();

    // The player's first song change, with the views' types loaded on the way.
    QElapsedTimer timer;
    timer.start();
    const double firstShown = UntilShown(*window, startTimer, [&] { return editModel.GetSongNumber() == "1"; });
    Settle(*window);

    const QSGRendererInterface* renderer = window->rendererInterface();
    std::printf("main window bench: %u bars, %zu change-log events, %zu tracks, platform %s, graphics api %d,"
                " load average %s\n",
                kBars, player.GetSongLog().Size(), LongSong("1", "", 1).tracks.size(),
                qPrintable(QGuiApplication::platformName()), renderer ? int(renderer->graphicsApi()) : -1,
                qPrintable(LoadAverage()));
    std::printf("window open until the first song shown: %.2f ms\n", firstShown);

    Path songChange{"song change", {}, {}, {}, {}};
    Path addMarker{"add marker", {}, {}, {}, {}};
    Path undo{"undo", {}, {}, {}, {}};
    Path drag{"drag", {}, {}, {}, {}};

    const auto measure = [&](Path& path, const std::function<void()>& action, const std::function<bool()>& done) {
        Settle(*window);
        app.dispatchMs = 0;
        QElapsedTimer t;
        const double cpuStart = ThreadCpuMs();
        t.start();
        action();
        const double call = Ms(t);
        const double shown = UntilShown(*window, t, done);
        path.shown.push_back(shown);
        path.cpu.push_back(ThreadCpuMs() - cpuStart);
        // A song change is handled when the player's notification arrives.
        path.handling.push_back(app.dispatchMs > 0 ? app.dispatchMs : call);
        path.frame.push_back(app.lastFrameMs);
    };

    bool firstChange = true;
    double coldChange = 0;
    for (int run = 0; run < runs; ++run) {
        // To the other song and back, each a song change.
        for (const char* target : {"2", "1"}) {
            measure(
                songChange,
                [&] {
                    if (std::strcmp(target, "2") == 0)
                        main->NextSong_();
                    else
                        main->PrevSong_();
                },
                [&] { return editModel.GetSongNumber() == target && player.GetCurrentSongNumber() == target; });
            if (firstChange) {
                coldChange = songChange.shown.back();
                songChange.shown.clear();
                songChange.cpu.clear();
                songChange.handling.clear();
                songChange.frame.clear();
                firstChange = false;
            }
        }

        const std::uint32_t markerTick = (133 + run % 50) * kBar;
        const std::size_t markers = editModel.GetMarkerEvents().size();
        measure(
            addMarker,
            [&] {
                CL::Editor& editor = *main->GetShowManager()->GetEditor();
                edit.onKivoMakeEvent(
                    CL::Marker(markerTick, "Bench", editor.GetSuggestedEventIdAtTick(markerTick, codes::kMarker)));
            },
            [] { return true; });
        if (editModel.GetMarkerEvents().size() != markers + 1)
            std::fprintf(stderr, "the marker was not added\n");
        measure(undo, [&] { edit.UndoRequested(); }, [] { return true; });
        if (editModel.GetMarkerEvents().size() != markers)
            std::fprintf(stderr, "the marker add was not undone\n");

        // The first vamp, one bar on and back, each a drag.
        for (const int bars : {1, -1}) {
            const cmn::KivoEvent* vamp = nullptr;
            for (const auto& region : timeline.Regions()) {
                const cmn::KivoEvent* event = region->GetEvent();
                if (event && event->code() == codes::kVamp && (!vamp || event->abs_time() < vamp->abs_time()))
                    vamp = event;
            }
            if (!vamp) {
                std::fprintf(stderr, "no vamp on the timeline\n");
                return 1;
            }
            const double start = vamp->abs_time() + bars * static_cast<int>(kBar);
            const double end = start + vamp->GetLengthTicks();
            measure(
                drag,
                [&] {
                    timeline.onEditRegionDragged(vamp, kivo::qt::timeline::TickToBasePixel(start),
                                                 kivo::qt::timeline::TickToBasePixel(end), false, false);
                },
                [] { return true; });
        }
    }

    std::printf("first song change (cold): until shown %.2f ms\n", coldChange);
    Print(songChange);
    Print(addMarker);
    Print(undo);
    Print(drag);

    // Animated zooms, in and out, each frame's work while one runs.
    QObject* timelineView = window->property("timelineControl").value<QObject*>();
    QObject* zoom = timelineView ? timelineView->findChild<QObject*>(QStringLiteral("zoomAnimation")) : nullptr;
    if (zoom) {
        std::vector<double> frames;
        for (int i = 0; i < zooms; ++i) {
            Settle(*window);
            if (i % 2 == 0)
                main->ZoomInRequested_();
            else
                main->ZoomOutRequested_();
            app.frameLog = &frames;
            QEventLoop loop;
            QTimer poll;
            poll.setInterval(1);
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (!zoom->property("running").toBool())
                    loop.quit();
            });
            QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
            poll.start();
            loop.exec();
            app.frameLog = nullptr;
        }
        const Figures f = Summarise(frames);
        std::printf("zoom frames: mean %.2f ms, median %.2f ms, p95 %.2f ms, worst %.2f ms (%zu frames, %d zooms)\n",
                    f.mean, f.median, f.p95, f.worst, frames.size(), zooms);
    }
    std::printf("goal: each until shown under 50 ms, frames under 16 ms; load average now %s\n",
                qPrintable(LoadAverage()));

    main.reset();
    engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
