#pragma once

#include <map>
#include <string>

// Figures of the running process, read from the kernel.
namespace bench {

long long MonotonicNs();
double MonotonicSeconds();
// The largest resident set so far, in KiB.
long PeakRssKb();
// A field of /proc/self/status such as "VmRSS:" or "VmHWM:", in KiB; -1
// where it cannot be read.
long StatusKb(const char* field);
// User and system time of all threads so far.
double ProcessCpuSeconds();
// CPU seconds of each live thread, summed by thread name; the GUI thread is
// "(GUI thread)", threads nobody named are "(unnamed)".
std::map<std::string, double> ThreadCpuSeconds();

} // namespace bench
