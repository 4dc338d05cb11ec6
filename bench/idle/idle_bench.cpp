// Starts the application on the demo show and prints, over a stretch at rest
// (stopped, nothing changing) and a stretch while playing, the frames each
// window rendered and the CPU the whole process used, with the threads that
// used it. Run it under the display it is meant to measure, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" idle_bench [seconds per stretch]
// (default 10). The application runs in a child process with its own
// temporary data folder.
#include "demo_show_writer.h"
#include "musical_app.h"
#include "pellora_player_factory.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(com_velmoraworks_kivo_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_velmoraworks_pellora2_uiPlugin)

namespace {

bool childMode = false;
int stretchSeconds = 10;
// Time after the first frame for the start-up work (song load, first layout)
// to settle before the stretch at rest begins.
constexpr int settleMs = 3000;
// Time after Play before the playing stretch begins.
constexpr int playSettleMs = 1000;

double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of each live thread of this process, summed by thread name.
std::map<std::string, double> ThreadCpuSeconds()
{
    std::map<std::string, double> byName;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    QFile comm(QStringLiteral("/proc/self/comm"));
    const std::string programName = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed().toStdString() : std::string();
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile file(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        const int open = stat.indexOf('(');
        const int close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        std::string name = stat.mid(open + 1, close - open - 1).toStdString();
        // Threads nobody named carry the program's name; the GUI thread is
        // the one whose id is the process id.
        if (task.toLongLong() == static_cast<long long>(getpid()))
            name = "(GUI thread)";
        else if (name == programName)
            name = "(unnamed)";
        // Fields after the name: state is field 3; utime and stime are 14 and 15.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        byName[name] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return byName;
}

struct Sample
{
    double wall = 0;
    double cpu = 0;
    std::map<std::string, double> threads;
    QHash<QString, long long> frames;
};

// In the child: counts the frames of every window, measures the stretches and
// ends the application.
class IdleProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (window && event->type() == QEvent::Expose && !counted_.contains(window)) {
            counted_.insert(window, true);
            const bool isMain = window->property("exportBaseName").isValid();
            QPointer<QQuickWindow> guarded(window);
            connect(window, &QQuickWindow::frameSwapped, this, [this, guarded, isMain] {
                if (!guarded)
                    return;
                ++frames_[Name(guarded, isMain)];
                if (isMain && !main_) {
                    main_ = guarded;
                    QTimer::singleShot(settleMs, this, [this] { BeginRest(); });
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static QString Name(QQuickWindow* window, bool isMain)
    {
        if (isMain)
            return QStringLiteral("main window");
        const QString title = window->title().isEmpty() ? QStringLiteral("untitled") : window->title();
        return QStringLiteral("%1 (%2, %3 x %4)")
            .arg(title, QString::fromLatin1(window->metaObject()->className()))
            .arg(window->width())
            .arg(window->height());
    }

    Sample Take() const { return Sample{MonotonicSeconds(), ProcessCpuSeconds(), ThreadCpuSeconds(), frames_}; }

    void BeginRest()
    {
        start_ = Take();
        QTimer::singleShot(stretchSeconds * 1000, this, [this] {
            Report("at rest", start_, Take());
            if (main_)
                QMetaObject::invokeMethod(main_, "play");
            QTimer::singleShot(playSettleMs, this, [this] { BeginPlaying(); });
        });
    }

    void BeginPlaying()
    {
        start_ = Take();
        QTimer::singleShot(stretchSeconds * 1000, this, [this] {
            Report("playing", start_, Take());
            if (main_)
                QMetaObject::invokeMethod(main_, "stop");
            QCoreApplication::exit(0);
        });
    }

    static void Report(const char* stretch, const Sample& from, const Sample& to)
    {
        const double wall = to.wall - from.wall;
        std::printf("%s, %.1f s: process CPU %.1f %% of a core\n", stretch, wall,
                    100.0 * (to.cpu - from.cpu) / wall);
        for (auto it = to.frames.cbegin(); it != to.frames.cend(); ++it) {
            const long long frames = it.value() - from.frames.value(it.key());
            std::printf("  %s: %lld frames (%.1f per second)\n", qPrintable(it.key()), frames,
                        static_cast<double>(frames) / wall);
        }
        std::vector<std::pair<double, std::string>> threads;
        for (const auto& [name, seconds] : to.threads) {
            const auto before = from.threads.find(name);
            const double used = seconds - (before == from.threads.end() ? 0.0 : before->second);
            if (used > 0)
                threads.emplace_back(used, name);
        }
        std::sort(threads.rbegin(), threads.rend());
        for (const auto& [used, name] : threads)
            std::printf("  thread %-16s %5.1f %%\n", name.c_str(), 100.0 * used / wall);
        std::fflush(stdout);
    }

    QHash<QQuickWindow*, bool> counted_;
    QHash<QString, long long> frames_;
    QPointer<QQuickWindow> main_;
    Sample start_;
};

void WatchInChild()
{
    if (childMode)
        QCoreApplication::instance()->installEventFilter(new IdleProbe(QCoreApplication::instance()));
}

int RunChild(int argc, char** argv)
{
    {
        kivo::qt::MusicalApp app(argc, argv, std::make_unique<kivo::qt::PelloraPlayerFactory>());
    }
    return 0;
}

int RunParent(int argc, char** argv)
{
    // The parent only writes the demo show; the child keeps the display the
    // bench was started with.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool hadPlatform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    const QString userData = QDir(home.path()).filePath(QStringLiteral("pellora"));
    kivo::demo::DemoShowWriter::Install(userData.toStdString());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    if (hadPlatform)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLocal8Bit(platform));
    else
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::number(stretchSeconds)});
    const int limitMs = (2 * stretchSeconds + 60) * 1000;
    if (!child.waitForFinished(limitMs)) {
        child.kill();
        child.waitForFinished(5000);
        std::printf("the application did not finish\n");
        return 1;
    }
    return child.exitCode();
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
