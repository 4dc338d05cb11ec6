#pragma once

#include <atomic>

// A test binary built with allocation_counter.cpp sends every allocation
// through a counter; only those on an armed thread (the pulled device
// callback, say) are counted.
extern thread_local bool t_countAllocations;
extern std::atomic<long> g_allocations;
