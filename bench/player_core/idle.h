#pragma once

namespace bench {

// The player at rest (stopped, the device pulling): the CPU each of the
// process's threads uses over `seconds`, and how often each wakes up.
void BenchIdle(double seconds, int stems);

} // namespace bench
