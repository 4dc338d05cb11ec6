// The main window opened on a show at the reader's bounds: one song with as
// many tempo, meter and key points as a show file may hold and a change log
// with as many events as a song may have. Prints the time from the engine's
// creation until the first frame with the song's timeline, the memory then
// (resident and peak), the main thread's CPU time meanwhile (less swayed
// by a busy machine than the wall clock) and how many items the timeline's
// rows hold.
//   bounds_bench [tempo points] [meter points] [key points] [markers] [other events] [length] [denominator]
// Defaults: the bounds (100000, 10000, 10000, 10000 events in all as 5000
// markers and 5000 others, the longest song, 4/4 and 3/4). The user's data
// folder is a temporary one; frames are drawn on the GUI thread.
#include "demo_show_writer.h"
#include "edit_model.h"
#include "musical_main_controller.h"
#include "pellora_player_factory.h"
#include "process_figures.h"
#include "qml_engine_setup.h"
#include "timeline_controller.h"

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
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

// Builds a show as large as the requested sizes, writes it to disk, and times the real main window
// opening on it. A Size filled from the command line feeds BigSong and BigLog, whose results
// InstallBigShow writes into a temporary home before any clock starts. The controller then opens
// the show through QuietFactory, and an event loop runs until a frame is swapped with song "1" in
// the edit model. The environment has to be set before the application object exists, and the show
// written before the controller is created.
Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)

namespace {

using kivo::player::ShowFile;

// Ten minutes. When it runs out, the loop in main quits with shown still at -1 and the bench exits
// with 1.
constexpr int kWaitMs = 600000;

class NoMidi : public kivo::player::MidiInput
{
public:
    std::vector<std::string> SourceNames() override { return {}; }
    void Open(unsigned, MessageFunction) override {}
    void Close() override {}
};

// The application's own player, except that audio goes to a null output and MIDI has no sources,
// so the figures do not depend on the machine's devices.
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

// The event bound is for a whole song, so markers and others default to half of it each.
struct Size
{
    std::size_t tempos = ShowFile::maxTempoPoints;
    std::size_t meters = ShowFile::maxMeterPoints;
    std::size_t keys = ShowFile::maxKeyPoints;
    std::size_t markers = CL::ChangeLogFile::kMaxEventsPerSong / 2;
    std::size_t others = CL::ChangeLogFile::kMaxEventsPerSong / 2;
    std::uint32_t length = ShowFile::maxSongLength;
    std::uint32_t denominator = 4;
};

// Tempo and key points are spread evenly by whole-number division, so length must be at least
// their count or they all land on tick 0. A count of 0 skips its loop and so never divides by
// zero.
kivo::player::SongData BigSong(const Size& size)
{
    kivo::player::SongData song;
    song.number = "1";
    song.name = "Bounds";
    song.length = size.length;
    song.audioEndTick = song.length;
    for (std::size_t i = 0; i < size.tempos; ++i)
        song.tempoMap.push_back({static_cast<std::uint32_t>(i * (song.length / size.tempos)), 60.0 + i % 120});
    // 4/x and 3/x by turns, each change on a bar line of the one before.
    const std::uint32_t beat = 1920 / size.denominator;
    std::uint32_t tick = 0;
    // At least one meter is used even when 0 are asked for, which avoids a division by zero and
    // gives the song a meter at tick 0.
    const std::uint32_t span = static_cast<std::uint32_t>(song.length / std::max<std::size_t>(1, size.meters));
    for (std::size_t i = 0; i < std::max<std::size_t>(1, size.meters); ++i) {
        const std::uint32_t beats = i % 2 ? 3 : 4;
        song.meterMap.push_back({tick, beats, size.denominator});
        const std::uint32_t bar = beats * beat;
        // Rounds the span down to whole bars, but steps at least one bar so that tick keeps
        // growing. With beats of 480 ticks and a span of 5000, a 4/4 stretch takes 2 x 1920 = 3840
        // ticks and a 3/4 stretch 3 x 1440 = 4320.
        tick += std::max(bar, span / bar * bar);
        // When the span is shorter than a bar, the one-bar steps reach the song's end early and
        // the map holds fewer points than asked for.
        if (tick >= song.length)
            break;
    }
    // The second value runs from -7 to 7 and starts again: i = 0 gives -7, i = 14 gives 7, i = 15
    // gives -7.
    for (std::size_t i = 0; i < size.keys; ++i)
        song.keyMap.push_back({static_cast<std::uint32_t>(i * (song.length / size.keys)), static_cast<int>(i % 15) - 7,
                               0});
    song.pages = {{1, 0}};
    song.tracks.push_back({1, "Piano", false, 0, 100, 64, ""});
    return song;
}

CL::SongLog BigLog(const Size& size)
{
    CL::SongLog log("1");
    // One counter serves both loops, so ids are unique in the log: 5000 markers take 1 to 5000 and
    // the other events go on from 5001.
    std::uint32_t id = 1;
    const std::uint32_t step = size.length / static_cast<std::uint32_t>(std::max<std::size_t>(1, size.markers));
    for (std::size_t i = 0; i < size.markers; ++i)
        log.Add(CL::Marker(static_cast<std::uint32_t>(i) * step, "Marker " + std::to_string(i + 1), id++));
    // Ranged edits, caesuras and cues by turns, each in a span of its own.
    const std::uint32_t span = size.length / static_cast<std::uint32_t>(std::max<std::size_t>(1, size.others));
    for (std::size_t i = 0; i < size.others; ++i) {
        const std::uint32_t s = static_cast<std::uint32_t>(i) * span;
        // A range ends halfway to the next event's start, so ranges do not overlap. With a span of
        // 100 they are 0 to 50, 100 to 150 and so on.
        const std::uint32_t e = s + span / 2;
        switch (i % 9) {
        case 0: log.Add(CL::Vamp(s, e, id++, 2)); break;
        case 1: log.Add(CL::Cut(s, e, id++, 0)); break;
        case 2: log.Add(CL::Repeat(s, e, id++, 2)); break;
        case 3: log.Add(CL::Fermata(s, e, id++, 0)); break;
        case 4: log.Add(CL::Caesura(s, id++, 0)); break;
        case 5: log.Add(CL::Transpose(s, e, id++, 2)); break;
        case 6: log.Add(CL::TempoScale(s, e, id++, 0.9)); break;
        case 7: log.Add(CL::Click(s, e, id++, 2)); break;
        // The network "net-1" is the one InstallBigShow lists in the same log.
        default: log.Add(CL::Osc(s, id++, CL::OscProperties("/cue " + std::to_string(i), "net-1"))); break;
        }
    }
    return log;
}

// Lets the demo writer create the show folder, then writes the big show file and change log into
// it. The song number "1" ties the parts together: it is the song's number, the log's key and what
// main waits for.
void InstallBigShow(const QString& userDataFolder, const Size& size)
{
    const std::string folder = kivo::demo::DemoShowWriter::Install(userDataFolder.toStdString());
    kivo::player::ShowData show;
    show.name = kivo::demo::DemoShowWriter::showName;
    show.songs = {BigSong(size)};
    show.outputPaths = {{"main", "Main", "", ""}};
    ShowFile::Write(folder + "/" + ShowFile::fileName, show);

    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(1, 0);
    data.networks = {CL::NetworkPath("Desk", "net-1", "127.0.0.1", 53000)};
    data.outputPaths = {CL::OutputPath("main", "Main")};
    data.songs["1"] = BigLog(size);
    CL::ChangeLogFile::Write(std::filesystem::u8path(folder) / kivo::demo::DemoShowWriter::changeLogName, data);
}

// A line of /proc/self/status in MB.
double StatusMb(const char* key)
{
    // A negative reading stays -1 instead of being divided down to a value that would print as
    // zero.
    const long kb = bench::StatusKb(key);
    return kb < 0 ? -1 : static_cast<double>(kb) / 1024.0;
}

// Counts the calling thread only, so both readings of a difference must be taken on the same
// thread.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Counts the item itself and its visual descendants; an item with two childless children gives 3.
// The item must not be null.
int CountItems(const QQuickItem* item)
{
    int count = 1;
    for (const QQuickItem* child : item->childItems())
        count += CountItems(child);
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    // Keeps a render loop chosen by the caller. With a threaded one, drawing would fall outside
    // the main thread's CPU figure.
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    Size size;
    // Read after QGuiApplication, which removes Qt's own options such as -platform from argv. A
    // missing argument keeps the default.
    const auto arg = [&](int i, auto& value) {
        if (argc > i)
            value = static_cast<std::decay_t<decltype(value)>>(std::strtoull(argv[i], nullptr, 10));
    };
    arg(1, size.tempos);
    arg(2, size.meters);
    arg(3, size.keys);
    arg(4, size.markers);
    arg(5, size.others);
    arg(6, size.length);
    arg(7, size.denominator);

    QuietFactory factory;
    InstallBigShow(QDir(home.path()).filePath(factory.productKey), size);
    const double rssBefore = StatusMb("VmRSS:");

    const double cpuBefore = ThreadCpuMs();
    QElapsedTimer timer;
    timer.start();
    auto engine = std::make_unique<QQmlApplicationEngine>();
    kivo::qt::AddModuleImportPath(*engine);
    auto main = std::make_unique<kivo::qt::MusicalMainController>(engine.get(), &factory);
    auto* window = qobject_cast<QQuickWindow*>(main->GetQmlObject());
    if (!window || !main->GetTimeline()) {
        std::fprintf(stderr, "the main window did not open on the show\n");
        return 1;
    }
    const double built = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    // The first frame once the song is the edit model's.
    double shown = -1;
    double shownCpu = -1;
    QEventLoop loop;
    // Frames swapped before the song is loaded are passed over. The queued connection runs the
    // check on the main thread, as ThreadCpuMs needs, and the test of shown keeps a later queued
    // frame from overwriting the first result.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &loop,
        [&] {
            if (shown < 0 && main->GetEditModel()->GetSongNumber() == "1") {
                shown = static_cast<double>(timer.nsecsElapsed()) / 1e6;
                shownCpu = ThreadCpuMs() - cpuBefore;
                loop.quit();
            }
        },
        Qt::QueuedConnection);
    // An idle window swaps no frames, and the check runs only on a swap, so updates are requested
    // every 5 ms.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, window, &QQuickWindow::requestUpdate);
    poll.start(5);
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    poll.stop();

    QObject* timeline = window->property("timelineControl").value<QObject*>();
    auto* content = timeline ? timeline->findChild<QQuickItem*>(QStringLiteral("timelineContent")) : nullptr;
    std::printf("bounds bench: %zu tempo, %zu meter, %zu key points, %zu markers, %zu other events, %u ticks,"
                " beats of 1/%u, platform %s\n",
                size.tempos, size.meters, size.keys, size.markers, size.others, size.length, size.denominator,
                qPrintable(QGuiApplication::platformName()));
    // VmHWM is the peak since the process started, so it also covers building and writing the
    // show.
    std::printf("window built %.0f ms, song shown %.0f ms (main thread CPU %.0f ms); RSS %.0f MB (%.0f MB before), peak %.0f MB;"
                " %d items under the timeline's content\n",
                built, shown, shownCpu, StatusMb("VmRSS:"), rssBefore, StatusMb("VmHWM:"), content ? CountItems(content) : -1);
    // The controller was given a plain pointer to the engine, so it goes first. No event loop runs
    // after this, so pending deferred deletions are delivered by hand.
    main.reset();
    engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shown < 0 ? 1 : 0;
}
