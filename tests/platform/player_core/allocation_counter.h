#pragma once

#include <atomic>

// A test binary built with allocation_counter.cpp sends every allocation
// through a counter; only those on an armed thread (the pulled device
// callback, say) are counted.
extern thread_local bool t_countAllocations;
extern std::atomic<long> g_allocations;
// Frees on an armed thread, counted the same way.
extern std::atomic<long> g_releases;

// Counts one allocation of its own on this thread, then clears the count:
// 1 when the counter works.
long ProbeAllocations();
