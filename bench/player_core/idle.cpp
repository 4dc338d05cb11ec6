/*
 * Measures what a loaded but stopped player costs. Per-thread CPU time and wake-ups are read from
 * /proc/self/task before and after a sleep, and the differences are printed as rates beside the
 * CPU total of the process. The two snapshots and their printing also serve other benches.
 */
#include "idle.h"

#include "bench_common.h"

#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/show_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace bench {

using namespace kivo::player;

namespace {

QByteArray ReadProc(const QString& path)
{
    // A thread can end between the listing and the read; its file then gives an empty array and
    // its figures stay 0.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

std::map<int, ThreadFigures> Threads()
{
    std::map<int, ThreadFigures> threads;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const QString& tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = "/proc/self/task/" + tid;
        ThreadFigures t;
        t.name = ReadProc(folder + "/comm").trimmed().toStdString();
        // Fields 14 and 15 (utime, stime) follow the name in parentheses.
        const QByteArray stat = ReadProc(folder + "/stat");
        // The name may itself hold spaces or parentheses, so the split starts after the last one.
        // The first piece is then field 3, which puts fields 14 and 15 at indexes 11 and 12.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            t.cpuSeconds = (fields[11].toLongLong() + fields[12].toLongLong()) / tick;
        for (const QByteArray& line : ReadProc(folder + "/status").split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                t.wakeUps = line.mid(line.indexOf(':') + 1).trimmed().toLong();
        threads[tid.toInt()] = t;
    }
    return threads;
}

void PrintThreads(const std::map<int, ThreadFigures>& before, const std::map<int, ThreadFigures>& after, double wall)
{
    for (const auto& [tid, t] : after) {
        const auto was = before.find(tid);
        // A thread that started after the first look has nothing to be compared with and is left
        // out.
        if (was == before.end())
            continue;
        const double used = t.cpuSeconds - was->second.cpuSeconds;
        const long wakeUps = t.wakeUps - was->second.wakeUps;
        // Threads that neither ran nor woke are not listed.
        if (used > 0 || wakeUps > 0)
            std::printf("  thread %-16s %6.2f %% of one core, %7.1f wake-ups a second\n", t.name.c_str(),
                        100.0 * used / wall, wakeUps / wall);
    }
}

void BenchIdle(double seconds, int stems, bool system)
{
    // The folder is removed when this goes out of scope; declared before the player, it outlasts
    // it.
    QTemporaryDir dir;
    ShowData show;
    show.name = "Bench";
    show.songs = {LongSong(stems, dir.path().toStdString(), 30)};
    ShowFile::Write(dir.filePath("show.json").toStdString(), show);
    PlayerOptions options;
    if (system)
        options.audio = MakeSystemAudioOutput();
    else
        options.audio = std::make_unique<NullAudioOutput>(true, 48000, 512);
    kivo::Pellora2Interface player(dir.path().toStdString(), dir.path().toStdString(), nullptr, std::move(options));
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the first chunks read, the ring filled
    // The threads are read before the CPU clock starts and again after it stops, so the work of
    // reading /proc stays out of the process total.
    const auto before = Threads();
    const double cpu0 = CpuSeconds();
    const auto t0 = Wall::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = CpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Wall::now() - t0).count();
    const auto after = Threads();
    std::printf("at rest: %d stems loaded, stopped, %s: %.2f %% of one core (%.3f s CPU in %.1f s)\n", stems,
                system ? "the audio system's default output" : "a device pulling 512-frame buffers at 48 kHz",
                100.0 * cpu / wall, cpu, wall);
    PrintThreads(before, after, wall);
}

} // namespace bench
