// Starts the application on the demo show several times and prints, for each
// start, the time from process start to the main window's first frame and the
// peak resident memory up to 3 s after it, then the medians. The start goes
// through the show-file check, first with the show service down (nothing
// listens at its address), then with a show service on 127.0.0.1 that has
// nothing newer to offer.
//   startup_bench [runs]        (default 5 per case; each run is a child process)
// The children use the display the bench runs on, e.g. under
//   xvfb-run -a -s "-screen 0 1920x1080x24" startup_bench
// and the offscreen platform when there is no display.
#include "demo_service_writer.h"
#include "demo_show_writer.h"
#include "musical_app.h"
#include "pellora_player_factory.h"

#include "kivo_core/current_show.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_pellora2_uiPlugin)

namespace {

bool childMode = false;
// How long after the first frame the peak memory is still watched.
constexpr int settleMs = 3000;

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In the child: reports the first frame of the main window and closes it.
class FirstFrameReporter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (!watching_ && window && event->type() == QEvent::Expose
            && window->property("exportBaseName").isValid()) {
            watching_ = true;
            QPointer<QQuickWindow> guarded(window);
            connect(
                window, &QQuickWindow::frameSwapped, this,
                [guarded] {
                    std::printf("FIRST_FRAME_NS %lld\nFIRST_FRAME_RSS_KB %ld\n", MonotonicNs(), PeakRssKb());
                    std::fflush(stdout);
                    // The peak of the whole start: what the first seconds
                    // after the first frame still load counts too.
                    QTimer::singleShot(settleMs, guarded, [guarded] {
                        std::printf("PEAK_RSS_KB %ld\n", PeakRssKb());
                        std::fflush(stdout);
                        if (guarded)
                            guarded->close();
                    });
                },
                Qt::SingleShotConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool watching_ = false;
};

void WatchInChild()
{
    if (childMode)
        QCoreApplication::instance()->installEventFilter(new FirstFrameReporter(QCoreApplication::instance()));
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

struct Figures
{
    std::vector<double> times;
    std::vector<double> memories;
};

Figures RunCase(const char* name, int runs, const QProcessEnvironment& env)
{
    std::printf("%s\n", name);
    Figures figures;
    for (int run = 1; run <= runs; ++run) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        const long long started = MonotonicNs();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished(5000);
            std::printf("  run %d: did not finish\n", run);
            continue;
        }
        const QByteArray output = child.readAllStandardOutput();
        const long long frame = ReadValue(output, "FIRST_FRAME_NS");
        const long long firstRss = ReadValue(output, "FIRST_FRAME_RSS_KB");
        const long long rss = ReadValue(output, "PEAK_RSS_KB");
        if (frame < 0) {
            std::printf("  run %d: no first frame\n", run);
            continue;
        }
        const double ms = static_cast<double>(frame - started) / 1e6;
        const double mb = static_cast<double>(std::max(rss, firstRss)) / 1024.0;
        figures.times.push_back(ms);
        figures.memories.push_back(mb);
        std::printf("  run %d: first frame after %.1f ms (%.1f MB by then), peak memory %.1f MB\n", run, ms,
                    static_cast<double>(firstRss) / 1024.0, mb);
    }
    std::printf("  median of %zu runs: first frame after %.1f ms, peak memory %.1f MB (goal: under 1000 ms and "
                "150 MB)\n",
                figures.times.size(), Median(figures.times), Median(figures.memories));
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
