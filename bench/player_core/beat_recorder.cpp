/*
 * Stamps bar/beat callbacks with the steady clock as they arrive; a mutex lets Times copy the list
 * and Clear empty it while events still come in.
 */
#include "beat_recorder.h"

namespace bench {

BeatRecorder::BeatRecorder()
{
    observer_.SetCallbackFunc(
        [this](int, int, const char*, void*) {
            std::lock_guard<std::mutex> guard(mutex_);
            times_.push_back(Wall::now());
        },
        nullptr);
}

void BeatRecorder::Clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    times_.clear();
}

std::vector<Wall::time_point> BeatRecorder::Times() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return times_;
}

} // namespace bench
