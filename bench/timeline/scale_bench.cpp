// The main window on shows of three sizes, each written by the bench into a
// temporary folder and opened in a process of its own:
//   - demo: the demo show;
//   - forty: 40 songs of 4.5 minutes (3 hours), 12 tracks and 100 change-log
//     events a song;
//   - largest: as many songs at every per-song bound (tempo, meter and key
//     points, the longest song, change-log events) as the show file's cap
//     holds;
//   - beats16: one song at those bounds in beats of 1/16 (over a million).
// Prints for each the first frame with the first song shown (from the
// process start), the peak memory then and at the end, a song change until
// shown (where there are two songs), a zoom step and a scroll step of the
// timeline until shown and the frames of an animated zoom, each against its
// goal. Frames are drawn on the GUI thread (render loop "basic").
//   scale_bench [runs] [case ...]     (default 10 runs, every case)
// Runs on the display it is started on; QT_QUICK_BACKEND=software for the
// software scene graph.
#include "demo_show_writer.h"
#include "edit_model.h"
#include "musical_main_controller.h"
#include "pellora_player_factory.h"
#include "process_figures.h"
#include "qml_engine_setup.h"

#include "kivo_core/change_log_data.h"
#include "kivo_core/change_log_file.h"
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
#include <QFileInfo>
#include <QJsonDocument>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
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

// Runs as two kinds of process from one executable. The parent writes a show into a temporary home
// and starts itself again with --child; the child opens the main window on that home, measures and
// prints. A fresh process for each case keeps start time and peak memory free of the case before.
// In the child, Settle() clears leftover work, UntilShown() waits for a frame that meets a
// condition, and Step() joins the two around one action. The child's stages share one window and
// run in a fixed order, since the start-up figures must be read before anything else adds to them.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

namespace {

using kivo::player::ShowFile;

// The longest wait for one frame or animation, after which UntilShown() gives -1. The parent
// allows a whole child ten times this, 10 minutes.
constexpr int kWaitMs = 60000;
constexpr std::uint32_t kBar = 1920;
// Set during static initialisation, before main() runs, so the first-frame time also covers the
// creation of the application object. Each child has its own value.
const long long kProcessStart = bench::MonotonicNs();

// Offers no sources and drops the message function, so no MIDI input can disturb a measurement.
class NoMidi : public kivo::player::MidiInput
{
public:
    std::vector<std::string> SourceNames() override { return {}; }
    void Open(unsigned, MessageFunction) override {}
    void Close() override {}
};

// Gives the main controller a real player with the sound and MIDI devices replaced, so the figures
// do not depend on the machine's audio hardware.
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

// --- The shows -------------------------------------------------------------

// 4.5 minutes at 120 BPM with a tempo change every 16 bars, 12 tracks.
kivo::player::SongData ShowSong(int index)
{
    // The song is 135 * 1920 = 259200 ticks long. Its nine tempo points cycle through 112, 128 and
    // 120 BPM (bars 0, 16, 32), which average the 120 that the 4.5 minutes assume. Keys run from
    // -7 to 7 over 15 songs, and each song starts four pages after the one before.
    kivo::player::SongData song;
    song.number = std::to_string(index + 1);
    song.name = "Song " + song.number;
    song.length = 135 * kBar;
    song.audioEndTick = song.length;
    for (std::uint32_t bar = 0; bar < 135; bar += 16)
        song.tempoMap.push_back({bar * kBar, 112.0 + bar % 24});
    song.meterMap = {{0, 4, 4}};
    song.keyMap = {{0, index % 15 - 7, 0}};
    song.pages = {{static_cast<std::uint32_t>(index * 4 + 1), 0}};
    static const char* const kTracks[] = {"Piano", "Bass", "Guitar", "Strings", "Brass", "Reeds",
                                          "Synth", "Harp", "Drums", "Soprano", "Alto", "Tenor"};
    std::uint16_t id = 0;
    for (const char* track : kTracks) {
        ++id;
        // The third field is true for ids 10 to 12 only, the three voices at the end of the list.
        song.tracks.push_back({id, track, id > 9, 0, 100, 64, ""});
    }
    return song;
}

// Markers and ranged events by turns, spread over the song.
CL::SongLog SpreadLog(const std::string& number, std::uint32_t length, std::size_t events)
{
    CL::SongLog log(number);
    std::uint32_t id = 1;
    // Each event gets an equal span and a range fills its first half, so neighbours never overlap.
    // With 100 events on 259200 ticks the span is 2592, and event 3 runs from 7776 to 9072. The
    // max() keeps a count of 0 from dividing by zero.
    const std::uint32_t span = length / static_cast<std::uint32_t>(std::max<std::size_t>(1, events));
    for (std::size_t i = 0; i < events; ++i) {
        const std::uint32_t s = static_cast<std::uint32_t>(i) * span;
        const std::uint32_t e = s + span / 2;
        // The ten kinds come round in turn, so a log of 100 holds ten of each. Ids start at 1 and
        // rise with the start tick.
        switch (i % 10) {
        case 0: log.Add(CL::Vamp(s, e, id++, 2)); break;
        case 1: log.Add(CL::Cut(s, e, id++, 0)); break;
        case 2: log.Add(CL::Repeat(s, e, id++, 2)); break;
        case 3: log.Add(CL::Fermata(s, e, id++, 0)); break;
        case 4: log.Add(CL::Caesura(s, id++, 0)); break;
        case 5: log.Add(CL::Transpose(s, e, id++, 2)); break;
        case 6: log.Add(CL::TempoScale(s, e, id++, 0.9)); break;
        case 7: log.Add(CL::Click(s, e, id++, 2)); break;
        case 8: log.Add(CL::Osc(s, id++, CL::OscProperties("/cue " + std::to_string(i), "net-1"))); break;
        default: log.Add(CL::Marker(s, "Marker " + std::to_string(i + 1), id++)); break;
        }
    }
    return log;
}

// A song at every per-song bound of the show file (or as many tempo points
// as given), its beats of 1/denominator.
kivo::player::SongData BoundSong(int index, std::uint32_t denominator,
                                 std::size_t tempos = ShowFile::maxTempoPoints)
{
    kivo::player::SongData song;
    song.number = std::to_string(index + 1);
    song.name = "Bounds " + song.number;
    song.length = ShowFile::maxSongLength;
    song.audioEndTick = song.length;
    // The whole-number division rounds the spacing down, so the last point stays inside the song.
    // Tempos run from 60 to 179 BPM and then start over.
    for (std::size_t i = 0; i < tempos; ++i)
        song.tempoMap.push_back({static_cast<std::uint32_t>(i * (song.length / tempos)), 60.0 + i % 120});
    // 4/x and 3/x by turns, each change on a bar line of the one before.
    const std::uint32_t beat = 1920 / denominator;
    const std::uint32_t span = static_cast<std::uint32_t>(song.length / ShowFile::maxMeterPoints);
    std::uint32_t tick = 0;
    for (std::size_t i = 0; i < ShowFile::maxMeterPoints && tick < song.length; ++i) {
        const std::uint32_t beats = i % 2 ? 3 : 4;
        song.meterMap.push_back({tick, beats, denominator});
        const std::uint32_t bar = beats * beat;
        // Rounds the span down to whole bars of the current meter, but steps at least one bar so
        // that the loop always advances. With a span of 1000 and a 4/16 bar of 480 ticks the step
        // is 960; with a 3/16 bar of 360 it is 720.
        tick += std::max(bar, span / bar * bar);
    }
    for (std::size_t i = 0; i < ShowFile::maxKeyPoints; ++i)
        song.keyMap.push_back({static_cast<std::uint32_t>(i * (song.length / ShowFile::maxKeyPoints)),
                               static_cast<int>(i % 15) - 7, 0});
    song.pages = {{static_cast<std::uint32_t>(index + 1), 0}};
    song.tracks.push_back({1, "Piano", false, 0, 100, 64, ""});
    return song;
}

// The show as the application writes it, without white space.
QByteArray CompactJson(const kivo::player::ShowData& show)
{
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath(QStringLiteral("show.json")).toStdString();
    ShowFile::Write(path, show);
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).toJson(QJsonDocument::Compact);
}

void WriteFile(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "%s cannot be written\n", path.c_str());
}

struct Written
{
    std::size_t songs = 0;
    qint64 showBytes = 0;
    qint64 logBytes = 0;
};

Written WriteShow(const QString& userData, const std::string& which)
{
    // The demo show is installed in every case, because this creates the folder and both files.
    // The other cases then overwrite the show and the change log in place.
    const std::string folder = kivo::demo::DemoShowWriter::Install(userData.toStdString());
    const std::string showPath = folder + "/" + ShowFile::fileName;
    const std::filesystem::path logPath =
        std::filesystem::u8path(folder) / kivo::demo::DemoShowWriter::changeLogName;
    if (which != "demo") {
        kivo::player::ShowData show;
        show.name = kivo::demo::DemoShowWriter::showName;
        show.outputPaths = {{"main", "Main", "", ""}};
        CL::ChangeLogData data;
        data.version = cmn::KIVOVersion(1, 0);
        data.networks = {CL::NetworkPath("Desk", "net-1", "127.0.0.1", 53000)};
        data.outputPaths = {CL::OutputPath("main", "Main")};
        if (which == "forty") {
            for (int i = 0; i < 40; ++i) {
                show.songs.push_back(ShowSong(i));
                data.songs[show.songs.back().number] = SpreadLog(show.songs.back().number, show.songs.back().length, 100);
            }
        } else {
            // A case name that is none of the four known ones also comes here and gives a single
            // song at the bounds in beats of 1/4.
            const std::uint32_t denominator = which == "beats16" ? 16 : 4;
            show.songs = {BoundSong(0, denominator)};
            if (which == "largest") {
                // As many as the cap holds written without white space, as
                // any tool may write it, the last with what room is left.
                const qint64 one = CompactJson(show).size();
                // Keeps 1/32 of the cap free, as the songs differ a little in size. The size of
                // one song also includes the show's own fields, which are thus counted again with
                // each song and add to the margin.
                const qint64 room = ShowFile::maxFileBytes * 31 / 32;
                const auto whole = static_cast<int>(room / one);
                // Starts at 1 because the song at index 0 is already in the show and was the one
                // measured.
                for (int i = 1; i < whole; ++i)
                    show.songs.push_back(BoundSong(i, denominator));
                // Scales the tempo points of the last song to the space left, with a tenth held
                // back. If the room were 100 and one song took 30, three whole songs would leave
                // 10, and the last would get 10 / 30 * 0.9 = 30 % of the points.
                const auto rest = static_cast<std::size_t>(static_cast<double>(room - whole * one) / one
                                                           * ShowFile::maxTempoPoints * 0.9);
                if (rest > 0)
                    show.songs.push_back(BoundSong(whole, denominator, rest));
            }
            // The change log's cap holds fewer songs at its event bound.
            for (const auto& song : show.songs)
                if (data.songs.size() < 4)
                    data.songs[song.number] = SpreadLog(song.number, song.length, CL::ChangeLogFile::kMaxEventsPerSong);
        }
        // The number of songs was worked out from compact text, so this show has to be written
        // compact as well.
        if (which == "largest")
            WriteFile(showPath, CompactJson(show));
        else
            ShowFile::Write(showPath, show);
        CL::ChangeLogFile::Write(logPath, data);
    }
    Written written;
    // The count comes from reading the file back, so the printed number is what the reader
    // accepts, not what was meant to be written.
    written.songs = ShowFile::Read(showPath).songs.size();
    written.showBytes = QFileInfo(QString::fromStdString(showPath)).size();
    written.logBytes = QFileInfo(QString::fromStdString(logPath.string())).size();
    return written;
}

// --- The child: one window on one show --------------------------------------

double Ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double StatusMb(const char* key)
{
    const long kb = bench::StatusKb(key);
    return kb < 0 ? -1 : static_cast<double>(kb) / 1024.0;
}

// Runs the event loop for the whole time given, whether or not a frame comes, then sends the
// deferred deletes. Called before a timing, it keeps work left by the last step out of the next
// one.
void Settle(QQuickWindow& window, int ms = 150)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    window.requestUpdate();
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until the first frame swapped once done() holds; the
// milliseconds on the timer then, or -1.
double UntilShown(QQuickWindow& window, const QElapsedTimer& timer, const std::function<bool()>& done)
{
    QEventLoop loop;
    double shown = -1;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            window.requestUpdate();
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
    loop.exec();
    // The window outlives this call, but the handler refers to its local variables, so the
    // connection must be gone before they are.
    QObject::disconnect(swapped);
    return shown;
}

// Sorts a copy, so the caller's order stays. An empty list gives -1, the same as a wait that timed
// out, and PrintStep() counts a negative median as a missed goal.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double Worst(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// Counts only the thread that calls it. Time spent asleep in the event loop adds nothing, and work
// on other threads is left out.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Until shown, and the GUI thread's processor time meanwhile: the wait for
// the screen's next frame is not the step's work.
struct Steps
{
    std::vector<double> shown;
    std::vector<double> cpu;
};

void PrintStep(const char* what, const Steps& steps, double goal)
{
    const double median = Median(steps.shown);
    const double cpu = Median(steps.cpu);
    std::printf("  %-22s median %7.2f ms, worst %7.2f ms until shown, GUI thread %7.2f ms (goal: at most %.0f ms) %s\n",
                what, median, Worst(steps.shown), cpu, goal, median >= 0 && median <= goal ? "met" : "NOT MET");
}

// One step: from the call until the frame that shows it.
void Step(QQuickWindow& window, Steps& steps, const std::function<void()>& action)
{
    Settle(window, 60);
    QElapsedTimer timer;
    const double cpu = ThreadCpuMs();
    timer.start();
    action();
    window.requestUpdate();
    steps.shown.push_back(UntilShown(window, timer, [] { return true; }));
    steps.cpu.push_back(ThreadCpuMs() - cpu);
}

int RunChild(int argc, char** argv, const std::string& which, int runs)
{
    // Has to be set before the window is created. With "basic" the drawing happens on the GUI
    // thread and so counts in ThreadCpuMs(). A value already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    // The factory and the engine are handed to the controller as plain pointers, so both must
    // outlive it.
    QuietFactory factory;
    auto engine = std::make_unique<QQmlApplicationEngine>();
    kivo::qt::AddModuleImportPath(*engine);
    auto main = std::make_unique<kivo::qt::MusicalMainController>(engine.get(), &factory);
    auto* window = qobject_cast<QQuickWindow*>(main->GetQmlObject());
    if (!window || !main->GetEditModel()) {
        std::fprintf(stderr, "the main window did not open on the show\n");
        return 1;
    }
    QElapsedTimer sinceStart;
    sinceStart.start();
    // UntilShown() counts only from here, so the time since process start is added to it: a window
    // opened after 800 ms and shown 150 ms later gives 950 ms. A timeout stays -1 and is not added
    // up.
    const double opened = static_cast<double>(bench::MonotonicNs() - kProcessStart) / 1e6;
    const double shown = UntilShown(*window, sinceStart, [&] { return main->GetEditModel()->GetSongNumber() == "1"; });
    const double firstFrame = shown < 0 ? -1 : opened + shown;
    // Less swayed by a busy machine than the clock: the main thread's
    // processor time since the process began.
    const double firstFrameCpu = ThreadCpuMs();
    // VmHWM is the highest resident memory so far and does not fall again. It is read before
    // settling, so that later work cannot raise the start-up figure.
    const double peakAtFirst = StatusMb("VmHWM:");
    Settle(*window, 500);

    const QSGRendererInterface* renderer = window->rendererInterface();
    const bool software = renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
    std::printf("%s (%s scene graph, %s):\n", which.c_str(), software ? "software" : "hardware",
                qPrintable(QGuiApplication::platformName()));
    std::printf("  first frame            %7.0f ms (main thread %.0f ms), peak memory by then %.0f MB (goal: 3000 ms,"
                " 500 MB) %s\n",
                firstFrame, firstFrameCpu, peakAtFirst,
                firstFrame >= 0 && firstFrame <= 3000 && peakAtFirst <= 500 ? "met" : "NOT MET");

    Interface& player = *main->GetPlayer();
    const Interface::SongNameMap songs = player.GetSongNamesBySongNumber();
    if (songs.size() > 1) {
        Steps changes;
        for (int run = 0; run <= runs; ++run) {
            // Each round goes to the second song and back to the first, so every round starts from
            // the same song. Ten runs give 20 figures.
            for (const bool next : {true, false}) {
                Settle(*window);
                const std::string target = next ? std::next(songs.begin())->first : songs.begin()->first;
                QElapsedTimer timer;
                const double cpu = ThreadCpuMs();
                timer.start();
                next ? main->NextSong_() : main->PrevSong_();
                const double ms = UntilShown(*window, timer, [&] {
                    // Both sides must have arrived: the edit model, which the window follows, and
                    // the player itself.
                    return main->GetEditModel()->GetSongNumber() == target && player.GetCurrentSongNumber() == target;
                });
                // The first, which loads the views' types, is not counted.
                if (run > 0) {
                    changes.shown.push_back(ms);
                    changes.cpu.push_back(ThreadCpuMs() - cpu);
                }
            }
        }
        if (which == "forty")
            PrintStep("song change", changes, 30);
        else
            std::printf("  %-22s median %7.2f ms until shown, GUI thread %7.2f ms (goal only on the 40-song show)\n",
                        "song change", Median(changes.shown), Median(changes.cpu));
    }

    QObject* timeline = window->property("timelineControl").value<QObject*>();
    auto* flick = timeline ? timeline->findChild<QQuickItem*>(QStringLiteral("timelineFlickable")) : nullptr;
    QObject* animation = timeline ? timeline->findChild<QObject*>(QStringLiteral("zoomAnimation")) : nullptr;
    // These objects are looked up by their QML object names. If one were renamed, the bench would
    // stop here instead of timing nothing.
    if (!flick || !animation) {
        std::fprintf(stderr, "no timeline\n");
        return 1;
    }
    // The control wheel's step.
    const QVariant delta = timeline->property("scaleDeltaHighRes").toDouble() / 12;
    Steps zooms;
    for (int run = 0; run < 2 * runs; ++run)
        Step(*window, zooms, [&] {
            // Zooms in on even runs and out on odd ones, so the scale keeps returning to where it
            // began and the steps stay comparable.
            QMetaObject::invokeMethod(timeline, run % 2 ? "zoomout" : "zoomin", Q_ARG(QVariant, delta),
                                      Q_ARG(QVariant, false));
        });
    PrintStep("zoom step", zooms, 16);
    // A wheel's step along the song and back.
    Steps scrolls;
    for (int run = 0; run < 2 * runs; ++run)
        Step(*window, scrolls, [&] {
            // The first half of the runs moves right by 25 and the second half moves back, so ten
            // runs travel 250 and end at the starting position.
            flick->setProperty("contentX", flick->property("contentX").toDouble() + (run < runs ? 25 : -25));
        });
    PrintStep("scroll step", scrolls, 16);

    // Animated zooms: frames shown while each runs.
    int frames = 0;
    double animatedMs = 0;
    const auto counted = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++frames; },
                                          Qt::DirectConnection);
    for (int run = 0; run < 4; ++run) {
        Settle(*window);
        const int before = frames;
        QElapsedTimer timer;
        timer.start();
        run % 2 ? main->ZoomOutRequested_() : main->ZoomInRequested_();
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        // The bench gets no signal when the zoom is over, so it polls the animation's running
        // property every millisecond. The time limit ends the loop if the animation never stops.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!animation->property("running").toBool())
                loop.quit();
        });
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        poll.start();
        loop.exec();
        animatedMs += Ms(timer);
        if (frames == before)
            std::fprintf(stderr, "an animated zoom showed no frame\n");
    }
    QObject::disconnect(counted);
    const double rate = animatedMs > 0 ? frames * 1000.0 / animatedMs : 0;
    // The screen's rate is the goal, but 55 frames/s already passes, which leaves room for a few
    // late frames.
    std::printf("  animated zoom          %7.1f frames/s (goal: the screen's rate, 60) %s\n", rate,
                rate >= 55 ? "met" : "NOT MET");
    std::printf("  peak memory at the end %7.0f MB (goal: 500 MB) %s\n", StatusMb("VmHWM:"),
                StatusMb("VmHWM:") <= 500 ? "met" : "NOT MET");
    // Flushed before the teardown, so the figures are out whatever happens while the window
    // closes. The controller goes before the engine it points to, and the deferred deletes are
    // sent while the application object still exists.
    std::fflush(stdout);
    main.reset();
    engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only a first frame that never came makes the exit code 1 here. Missed goals are printed but
    // do not change it.
    return shown < 0 ? 1 : 0;
}

// --- The parent: writes each show, runs a child on it ------------------------

int RunParent(int argc, char** argv)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // The parent shows no window, so it runs offscreen and needs no display. The user's own
    // setting is saved first and given back to each child below.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<std::string> cases;
    for (int i = 2; i < argc; ++i)
        cases.emplace_back(argv[i]);
    if (cases.empty())
        cases = {"demo", "forty", "largest", "beats16"};
    for (const std::string& which : cases) {
        // A new home for each case, deleted at the end of the round when the child has finished or
        // been killed.
        QTemporaryDir home;
        const QString userData = QDir(home.path()).filePath(QuietFactory().productKey);
        const Written written = WriteShow(userData, which);
        std::printf("== %s: %zu songs, show file %.1f MiB of %.0f, change log %.1f MiB\n", which.c_str(), written.songs,
                    static_cast<double>(written.showBytes) / 1048576.0,
                    static_cast<double>(ShowFile::maxFileBytes) / 1048576.0,
                    static_cast<double>(written.logBytes) / 1048576.0);
        // The child writes to the same output. Without the flush, this heading could appear after
        // the child's figures.
        std::fflush(stdout);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home.path()).filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home.path()).filePath(QStringLiteral("cache")));
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLocal8Bit(platform));
        else
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QString::fromStdString(which), QString::number(runs)});
        // Also false when the child could not be started. A child that overruns is killed and
        // waited for, and the next case still runs.
        if (!child.waitForFinished(10 * kWaitMs)) {
            child.kill();
            child.waitForFinished(5000);
            std::printf("  the window did not finish\n");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(1, argv, argv[2], std::max(1, std::atoi(argv[3])));
    return RunParent(argc, argv);
}
