#pragma once

#include <map>
#include <string>

namespace bench {

// CPU and voluntary context switches (wake-ups) of each of the process's threads.
struct ThreadFigures
{
    std::string name;
    double cpuSeconds = 0;
    long wakeUps = 0;
};
std::map<int, ThreadFigures> Threads();
// Each thread's share of a core and wake-ups a second between two looks.
void PrintThreads(const std::map<int, ThreadFigures>& before, const std::map<int, ThreadFigures>& after, double wall);

// The player at rest (stopped, the device pulling): the CPU each of the
// process's threads uses over `seconds`, and how often each wakes up; on the
// audio system's default output when `system`.
void BenchIdle(double seconds, int stems, bool system);

} // namespace bench
