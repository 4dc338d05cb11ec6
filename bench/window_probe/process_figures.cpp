/*
 * Reads clock, memory and CPU figures through system calls and Linux's /proc. The CPU figures are
 * totals so far, so a caller takes two readings and subtracts them.
 */
#include "process_figures.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

#include <ctime>

namespace bench {

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double MonotonicSeconds()
{
    return static_cast<double>(MonotonicNs()) / 1e9;
}

long PeakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, and as a peak it never falls.
    return usage.ru_maxrss;
}

// The field must include its colon: from "VmRSS:   1234 kB" what follows it is trimmed, split at
// the space and read as 1234.
long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::map<std::string, double> ThreadCpuSeconds()
{
    std::map<std::string, double> byName;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    QFile comm(QStringLiteral("/proc/self/comm"));
    const std::string programName = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed().toStdString() : std::string();
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile file(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        // A thread can end between the listing and this read.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        const int open = stat.indexOf('(');
        // The name may itself contain parentheses or spaces, so it ends at the last closing one.
        const int close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        std::string name = stat.mid(open + 1, close - open - 1).toStdString();
        // A new thread inherits its creator's name, so one still bearing the program's name was
        // not given its own. The main thread, whose id is the process id, is told apart first.
        if (task.toLongLong() == static_cast<long long>(getpid()))
            name = "(GUI thread)";
        else if (name == programName)
            name = "(unnamed)";
        // Fields after the name: state is field 3; utime and stime are 14 and 15.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        // The list starts at field 3, so fields 14 and 15 are at 11 and 12. Threads of one name
        // add up.
        byName[name] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return byName;
}

} // namespace bench
