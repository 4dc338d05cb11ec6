// Starts the application on the demo show several times and prints, for each
// start, the time from process start to the main window's first frame and the
// peak resident memory up to 3 s after it, then the medians. The start goes
// through the show-file check, first with the show service down (nothing
// listens at its address), then with a show service on 127.0.0.1 that has
// nothing newer to offer. Each start of the application is followed by one of
// the bare window (bench/bare_window: Basic controls on the same Qt modules,
// none of the application's code), the floor it is compared with; the ratios
// are taken pair by pair. The bare window starts twice: on the scene graph Qt
// picks by itself, and on the software one the application picks where
// OpenGL is a software rasteriser, so that a ratio is not only the two scene
// graphs' difference.
//   startup_bench [runs]        (default 5 per case; each run is a child process)
// The children use the display the bench runs on, e.g. under
//   xvfb-run -a -s "-screen 0 1920x1080x24" startup_bench
// (LIBGL_ALWAYS_SOFTWARE=1 for a machine without a GPU driver) and the
// offscreen platform when there is no display.
#include "demo_service_writer.h"
#include "demo_show_writer.h"
#include "first_frame_probe.h"
#include "musical_app.h"
#include "pellora_player_factory.h"
#include "process_figures.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_pellora2_uiPlugin)

namespace {

bool childMode = false;

void WatchInChild()
{
    if (childMode)
        QCoreApplication::instance()->installEventFilter(new bench::FirstFrameProbe(QCoreApplication::instance()));
}

int RunChild(int argc, char** argv)
{
    {
        kivo::qt::MusicalApp app(argc, argv, std::make_unique<kivo::qt::PelloraPlayerFactory>());
    }
    return 0;
}

long long ReadValue(const QByteArray& output, const char* key)
{
    const int at = output.indexOf(key);
    if (at < 0)
        return -1;
    return output.mid(at + static_cast<int>(std::strlen(key)) + 1).split('\n').first().trimmed().toLongLong();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// An address on 127.0.0.1 where nothing listens.
QString DeadAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
}

// Starts the show service on `root` and returns its address, or "".
QString StartService(QProcess& service, const QString& root)
{
    service.setProcessChannelMode(QProcess::SeparateChannels);
    service.start(QStringLiteral(KIVO_SHOW_SERVICE_PATH),
                  {QStringLiteral("--root"), root, QStringLiteral("--port"), QStringLiteral("0")});
    if (!service.waitForStarted(10000))
        return {};
    const QRegularExpression address(QStringLiteral(R"((http://127\.0\.0\.1:\d+/))"));
    QByteArray out;
    for (int i = 0; i < 100 && service.state() == QProcess::Running; ++i) {
        service.waitForReadyRead(200);
        out += service.readAllStandardOutput();
        const auto match = address.match(QString::fromUtf8(out));
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

void SetServiceAddress(const QString& userData, const QString& address)
{
    QSettings settings(QDir(userData).filePath(QStringLiteral("general_settings.kivo")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("webServiceBaseUrl"), address);
    settings.sync();
}

// One start: ms to the first frame and the peak memory in MB; negative
// when the child showed no first frame.
struct Start
{
    double ms = -1;
    double firstMb = 0;
    double peakMb = 0;
};

Start RunChildOnce(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const long long started = bench::MonotonicNs();
    child.start(program, arguments);
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(5000);
        return {};
    }
    const QByteArray output = child.readAllStandardOutput();
    const long long frame = ReadValue(output, "FIRST_FRAME_NS");
    if (frame < 0)
        return {};
    const long long firstRss = ReadValue(output, "FIRST_FRAME_RSS_KB");
    const long long rss = ReadValue(output, "PEAK_RSS_KB");
    return Start{static_cast<double>(frame - started) / 1e6, static_cast<double>(firstRss) / 1024.0,
                 static_cast<double>(std::max(rss, firstRss)) / 1024.0};
}

void PrintStart(const char* who, const Start& start)
{
    if (start.ms < 0)
        std::printf("    %-12s no first frame\n", who);
    else
        std::printf("    %-12s first frame after %7.1f ms (%.1f MB by then), peak memory %.1f MB\n", who, start.ms,
                    start.firstMb, start.peakMb);
}

// One floor's starts and the application's ratios to them.
struct Floor
{
    std::vector<double> times;
    std::vector<double> memories;
    std::vector<double> timeRatios;
    std::vector<double> memoryExcess;

    void Add(const Start& app, const Start& bare)
    {
        times.push_back(bare.ms);
        memories.push_back(bare.peakMb);
        timeRatios.push_back(app.ms / bare.ms);
        memoryExcess.push_back(app.peakMb - bare.peakMb);
    }

    void Print(const char* who, double appMs, double appMb) const
    {
        std::printf("    first frame: application %.1f ms, %s %.1f ms, ratio %.2f (goal: at most 1.50)\n", appMs, who,
                    Median(times), Median(timeRatios));
        std::printf("    peak memory: application %.1f MB, %s %.1f MB, %+.1f MB over it (goal: at most +50)\n", appMb,
                    who, Median(memories), Median(memoryExcess));
    }
};

struct Figures
{
    std::vector<double> times;
    std::vector<double> memories;
    Floor bare;
    Floor soft;
};

// Alternates the application and the bare windows, run by run.
Figures RunCase(const char* name, int runs, const QProcessEnvironment& env)
{
    std::printf("%s\n", name);
    QProcessEnvironment softwareEnv = env;
    softwareEnv.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    const QString bareWindow = QStringLiteral(KIVO_BARE_WINDOW_PATH);
    Figures figures;
    for (int run = 1; run <= runs; ++run) {
        std::printf("  run %d:\n", run);
        const Start app = RunChildOnce(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")}, env);
        PrintStart("application", app);
        const Start bare = RunChildOnce(bareWindow, {QStringLiteral("--first-frame")}, env);
        PrintStart("bare window", bare);
        const Start soft = RunChildOnce(bareWindow, {QStringLiteral("--first-frame")}, softwareEnv);
        PrintStart("bare, soft.", soft);
        if (app.ms < 0 || bare.ms < 0 || soft.ms < 0)
            continue;
        figures.times.push_back(app.ms);
        figures.memories.push_back(app.peakMb);
        figures.bare.Add(app, bare);
        figures.soft.Add(app, soft);
    }
    std::printf("  median of %zu runs (\"bare, soft.\": the bare window on the software scene graph):\n",
                figures.times.size());
    figures.bare.Print("bare window", Median(figures.times), Median(figures.memories));
    figures.soft.Print("bare, soft.", Median(figures.times), Median(figures.memories));
    return figures;
}

int RunParent(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The parent only writes the demo show and runs the service; the
    // children start on the display the bench was started with (offscreen
    // when there is none).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool onDisplay = !platform.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    QTemporaryDir serviceRoot;
    const QString userData = QDir(home.path()).filePath(QStringLiteral("pellora"));
    const std::string credential = kivo::demo::DemoServiceWriter::NewCredential();
    const std::string showFolder = kivo::demo::DemoShowWriter::Install(userData.toStdString(), credential);
    kivo::demo::DemoServiceWriter::Write(showFolder, QDir(serviceRoot.path()).filePath(QStringLiteral("main")).toStdString(),
                                         credential, kivo::demo::DemoShowWriter::showName,
                                         kivo::demo::DemoShowWriter::customerName);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home.path()).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home.path()).filePath(QStringLiteral("cache")));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLocal8Bit(platform));
    else if (onDisplay)
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    std::printf("platform: %s\n", !platform.isEmpty() ? platform.constData() : onDisplay ? "the display" : "offscreen");

    SetServiceAddress(userData, DeadAddress());
    const Figures down = RunCase("show service down:", runs, env);

    QProcess service;
    const QString address = StartService(service, serviceRoot.path());
    if (address.isEmpty()) {
        std::printf("show service did not start\n");
        return 1;
    }
    SetServiceAddress(userData, address);
    const Figures up = RunCase("show service up, nothing to download:", runs, env);
    service.terminate();
    if (!service.waitForFinished(5000))
        service.kill();
    return down.times.empty() || up.times.empty() ? 1 : 0;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchInChild)

int main(int argc, char** argv)
{
    childMode = argc > 1 && std::strcmp(argv[1], "--child") == 0;
    return childMode ? RunChild(argc, argv) : RunParent(argc, argv);
}
