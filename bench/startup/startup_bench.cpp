// Starts the application on the demo show several times and prints, for each
// start, the time from process start to the main window's first frame and the
// peak resident memory up to 3 s after it, then the medians.
//   startup_bench [runs]        (default 5; each run is a child process)
// The children use the display the bench runs on, e.g. under
//   xvfb-run -a -s "-screen 0 1920x1080x24" startup_bench
// and the offscreen platform when there is no display.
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

int RunParent(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The parent only writes the demo show; the children start on the
    // display the bench was started with (offscreen when there is none).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool onDisplay = !platform.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    const QString userData = QDir(home.path()).filePath(QStringLiteral("pellora"));
    kivo::demo::DemoShowWriter::Install(userData.toStdString());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLocal8Bit(platform));
    else if (onDisplay)
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    std::printf("platform: %s\n", !platform.isEmpty() ? platform.constData() : onDisplay ? "the display" : "offscreen");

    std::vector<double> times;
    std::vector<double> memories;
    for (int run = 1; run <= runs; ++run) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        const long long started = MonotonicNs();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!child.waitForFinished(60000)) {
            child.kill();
            std::printf("run %d: did not finish\n", run);
            continue;
        }
        const QByteArray output = child.readAllStandardOutput();
        const long long frame = ReadValue(output, "FIRST_FRAME_NS");
        const long long firstRss = ReadValue(output, "FIRST_FRAME_RSS_KB");
        const long long rss = ReadValue(output, "PEAK_RSS_KB");
        if (frame < 0) {
            std::printf("run %d: no first frame\n", run);
            continue;
        }
        const double ms = static_cast<double>(frame - started) / 1e6;
        const double mb = static_cast<double>(std::max(rss, firstRss)) / 1024.0;
        times.push_back(ms);
        memories.push_back(mb);
        std::printf("run %d: first frame after %.1f ms (%.1f MB by then), peak memory %.1f MB\n", run, ms,
                    static_cast<double>(firstRss) / 1024.0, mb);
    }
    std::printf("median of %zu runs: first frame after %.1f ms, peak memory %.1f MB (goal: under 1000 ms and "
                "150 MB)\n",
                times.size(), Median(times), Median(memories));
    return times.empty() ? 1 : 0;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchInChild)

int main(int argc, char** argv)
{
    childMode = argc > 1 && std::strcmp(argv[1], "--child") == 0;
    return childMode ? RunChild(argc, argv) : RunParent(argc, argv);
}
