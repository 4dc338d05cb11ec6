#pragma once
// The wall-clock times at which the player's bar/beat events arrive.
#include "bench_common.h"

#include "kivo_core/event_observer.h"

#include <mutex>
#include <vector>

namespace bench {

class BeatRecorder
{
public:
    BeatRecorder();
    void Start() { observer_.RegisterBarBeat(10); }
    void Stop() { observer_.UnregisterAll(); }
    void Clear();
    std::vector<Wall::time_point> Times() const;

private:
    mutable std::mutex mutex_;
    std::vector<Wall::time_point> times_;
    notify::EventObserver observer_;
};

} // namespace bench
