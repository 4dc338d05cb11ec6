#pragma once

#include <atomic>
#include <cstdint>

namespace kivo::player {

// How many frames the device takes at once. Some take their buffers one
// after another with no time between (a sound server's client asks for a
// tenth of a second at a time, in ten callbacks): the ring has to hold such
// a burst, not just one buffer. Counted once a burst found the ring short,
// so that a device that is never short keeps the short queue; then the
// largest burst of the last 10 to 20 seconds, so that one catching up once
// after a hold-up deepens the ring only for a while. One writer (the device
// callback), any number of readers.
class DeviceBurst
{
public:
    // At the start of a callback that takes count frames.
    void Called(int64_t nowNs, unsigned count, unsigned rate);
    // After it: got of its count frames were queued.
    void Took(unsigned got, unsigned count);
    // 0 until a burst ran short.
    unsigned Frames() const { return frames_.load(std::memory_order_relaxed); }

private:
    int64_t lastNs_ = 0;
    unsigned lastPeriodNs_ = 0;
    unsigned burst_ = 0;      // frames of the burst in progress
    unsigned windowMax_ = 0;  // largest burst of this window
    unsigned previousMax_ = 0;
    uint64_t windowFrames_ = 0;
    bool ranShort_ = false;
    std::atomic<unsigned> frames_{0};
};

} // namespace kivo::player
