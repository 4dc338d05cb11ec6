// Starts the application on the demo show and prints, over a stretch at rest
// (stopped, nothing changing) and a stretch while playing, the frames each
// window rendered and the CPU the whole process used, with the threads that
// used it; then, for the application alone, stretches at rest stopped
// inside a vamp, paused and held at a caesura. Each run of the application
// is followed by one of the bare window (bench/bare_window: Basic controls on the same Qt modules, none of the
// application's code; while "playing" one 2-pixel line moves across it), the
// floor it is compared with; the ratios are taken pair by pair. The bare
// window runs twice: on the scene graph Qt picks by itself, and on the
// software one the application picks where OpenGL is a software rasteriser,
// so that a ratio is not only the two scene graphs' difference. Run it under
// the display it is meant to measure, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" idle_bench [seconds per stretch] [runs]
// (default 10 s and 3 runs; LIBGL_ALWAYS_SOFTWARE=1 for a machine without a
// GPU driver). The children run with their own temporary data folders.
#include "demo_show_writer.h"
#include "frame_load_probe.h"
#include "musical_app.h"
#include "pellora_player_factory.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_pellora2_uiPlugin)

namespace {

bool childMode = false;
int stretchSeconds = 10;

void WatchInChild()
{
    if (childMode)
        QCoreApplication::instance()->installEventFilter(
            new bench::FrameLoadProbe(stretchSeconds, QCoreApplication::instance()));
}

int RunChild(int argc, char** argv)
{
    {
        kivo::qt::MusicalApp app(argc, argv, std::make_unique<kivo::qt::PelloraPlayerFactory>());
    }
    return 0;
}

// One stretch of one run, read from the child's STRETCH line.
struct Stretch
{
    bool seen = false;
    double wall = 0;
    double cpu = 0;
    double windowCpu = 0;
    double frames = 0;

    double FramesPerSecond() const { return frames / wall; }
    double CorePercent() const { return 100.0 * cpu / wall; }
    double WindowCorePercent() const { return 100.0 * windowCpu / wall; }
    // CPU milliseconds per rendered frame.
    double MsPerFrame() const { return frames > 0 ? 1000.0 * cpu / frames : 0.0; }
    double WindowMsPerFrame() const { return frames > 0 ? 1000.0 * windowCpu / frames : 0.0; }
};

Stretch ReadStretch(const QByteArray& output, const char* name)
{
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 10 && words[0] == "STRETCH" && words[1] == name)
            return Stretch{true, words[3].toDouble(), words[5].toDouble(), words[7].toDouble(), words[9].toDouble()};
    }
    return {};
}

struct Run
{
    Stretch rest;
    Stretch playing;
    // The application's alone (see FrameLoadProbe).
    Stretch vamp;
    Stretch paused;
    Stretch caesura;
};

Run RunChildOnce(const char* who, const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& env)
{
    std::printf("  %s:\n", who);
    std::fflush(stdout);
    QProcess child;
    child.setProcessEnvironment(env);
    // Warnings and the scene graph's own timing (QSG_RENDER_TIMING) pass
    // through.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    const int limitMs = (5 * stretchSeconds + 80) * 1000;
    if (!child.waitForFinished(limitMs)) {
        child.kill();
        child.waitForFinished(5000);
        std::printf("    did not finish\n");
        return {};
    }
    const QByteArray output = child.readAllStandardOutput();
    for (const QByteArray& line : output.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("STRETCH"))
            std::printf("    %s\n", line.constData());
    }
    return Run{ReadStretch(output, "rest"), ReadStretch(output, "playing"), ReadStretch(output, "rest-vamp"),
               ReadStretch(output, "rest-paused"), ReadStretch(output, "rest-caesura")};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Figures of each run side by side, collected for the medians: the
// application's, then each floor's with the ratio to it.
class Table
{
public:
    static constexpr int kFloors = 2;

    void Add(const char* name, double app, const double (&floors)[kFloors])
    {
        Row& row = rows_[name];
        row.app.push_back(app);
        for (int i = 0; i < kFloors; ++i) {
            row.floor[i].push_back(floors[i]);
            row.ratio[i].push_back(floors[i] > 0 ? app / floors[i] : 0.0);
        }
        if (std::find(order_.begin(), order_.end(), name) == order_.end())
            order_.push_back(name);
    }

    void Print() const
    {
        std::printf("%-34s %12s %12s %8s %12s %8s\n", "median of the runs", "application", "bare window", "ratio",
                    "bare, soft.", "ratio");
        for (const std::string& name : order_) {
            const Row& row = rows_.at(name);
            std::printf("%-34s %12.2f", name.c_str(), Median(row.app));
            for (int i = 0; i < kFloors; ++i)
                std::printf(" %12.2f %8.2f", Median(row.floor[i]), Median(row.ratio[i]));
            std::printf("\n");
        }
    }

private:
    struct Row
    {
        std::vector<double> app;
        std::vector<double> floor[kFloors];
        std::vector<double> ratio[kFloors];
    };
    std::map<std::string, Row> rows_;
    std::vector<std::string> order_;
};

int RunParent(int argc, char** argv)
{
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // The parent only writes the demo show; the children keep the display
    // the bench was started with.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool hadPlatform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    const QString userData = QDir(home.path()).filePath(QStringLiteral("pellora"));
    kivo::demo::DemoShowWriter::Install(userData.toStdString());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home.path()).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home.path()).filePath(QStringLiteral("cache")));
    if (hadPlatform)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLocal8Bit(platform));
    else
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));

    QProcessEnvironment softwareEnv = env;
    softwareEnv.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));

    const QString seconds = QString::number(stretchSeconds);
    Table table;
    int complete = 0;
    for (int run = 1; run <= runs; ++run) {
        std::printf("run %d:\n", run);
        const Run application = RunChildOnce("application", QCoreApplication::applicationFilePath(),
                                             {QStringLiteral("--child"), seconds}, env);
        const Run bare = RunChildOnce("bare window", QStringLiteral(KIVO_BARE_WINDOW_PATH),
                                      {QStringLiteral("--idle"), seconds}, env);
        const Run soft = RunChildOnce("bare window, software scene graph", QStringLiteral(KIVO_BARE_WINDOW_PATH),
                                      {QStringLiteral("--idle"), seconds}, softwareEnv);
        const Run* floors[] = {&bare, &soft};
        const auto seen = [](const Run& run) { return run.rest.seen && run.playing.seen; };
        if (!seen(application) || !seen(bare) || !seen(soft))
            continue;
        ++complete;
        const auto add = [&](const char* name, double (Stretch::*figure)() const, Stretch Run::*stretch) {
            double values[Table::kFloors];
            for (int i = 0; i < Table::kFloors; ++i)
                values[i] = ((*floors[i]).*stretch.*figure)();
            table.Add(name, (application.*stretch.*figure)(), values);
        };
        add("at rest: frames per second", &Stretch::FramesPerSecond, &Run::rest);
        add("at rest: % of a core", &Stretch::CorePercent, &Run::rest);
        add("at rest: % of a core, Qt's", &Stretch::WindowCorePercent, &Run::rest);
        // The application's other states at rest, against the bare window's
        // one rest.
        const auto addState = [&](const char* name, double (Stretch::*figure)() const, Stretch Run::*stretch) {
            if (!(application.*stretch).seen)
                return;
            double values[Table::kFloors];
            for (int i = 0; i < Table::kFloors; ++i)
                values[i] = ((*floors[i]).rest.*figure)();
            table.Add(name, (application.*stretch.*figure)(), values);
        };
        addState("in a vamp: frames per second", &Stretch::FramesPerSecond, &Run::vamp);
        addState("in a vamp: % of a core", &Stretch::CorePercent, &Run::vamp);
        addState("in a vamp: % of a core, Qt's", &Stretch::WindowCorePercent, &Run::vamp);
        addState("paused: frames per second", &Stretch::FramesPerSecond, &Run::paused);
        addState("paused: % of a core", &Stretch::CorePercent, &Run::paused);
        addState("paused: % of a core, Qt's", &Stretch::WindowCorePercent, &Run::paused);
        addState("at a caesura: frames per second", &Stretch::FramesPerSecond, &Run::caesura);
        addState("at a caesura: % of a core", &Stretch::CorePercent, &Run::caesura);
        addState("at a caesura: % of a core, Qt's", &Stretch::WindowCorePercent, &Run::caesura);
        add("playing: frames per second", &Stretch::FramesPerSecond, &Run::playing);
        add("playing: % of a core", &Stretch::CorePercent, &Run::playing);
        add("playing: CPU ms per frame", &Stretch::MsPerFrame, &Run::playing);
        add("playing: CPU ms per frame, Qt's", &Stretch::WindowMsPerFrame, &Run::playing);
    }
    std::printf("%d of %d runs complete\n", complete, runs);
    table.Print();
    std::printf("goals: at rest 0 frames (in a vamp and at a caesura the Exit Vamp pulse's few) and under 2 %% of a "
                "core; playing 60 frames per second and CPU per frame "
                "at most 2x the bare window's\n");
    std::printf("(\"bare, soft.\": the bare window on the software scene graph)\n");
    std::printf("(\"Qt's\" leaves out the player's threads: those without a name or named kivo-...)\n");
    return complete == runs ? 0 : 1;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchInChild)

int main(int argc, char** argv)
{
    childMode = argc > 1 && std::strcmp(argv[1], "--child") == 0;
    const int secondsArg = childMode ? 2 : 1;
    if (argc > secondsArg)
        stretchSeconds = std::max(1, std::atoi(argv[secondsArg]));
    return childMode ? RunChild(argc, argv) : RunParent(argc, argv);
}
