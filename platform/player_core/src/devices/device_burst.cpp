#include "devices/device_burst.h"

#include <algorithm>

namespace kivo::player {

namespace {
constexpr uint64_t windowSeconds = 10;
}

void DeviceBurst::Called(int64_t nowNs, unsigned count, unsigned rate)
{
    if (rate == 0 || count == 0)
        return;
    // Within a quarter of the last buffer's length: the same burst. A device
    // on time calls a whole buffer's length apart.
    const bool sameBurst = burst_ > 0 && nowNs - lastNs_ < lastPeriodNs_ / 4;
    burst_ = sameBurst ? burst_ + count : count;
    lastNs_ = nowNs;
    lastPeriodNs_ = static_cast<unsigned>(static_cast<uint64_t>(count) * 1'000'000'000ULL / rate);
    windowMax_ = std::max(windowMax_, burst_);
    windowFrames_ += count;
    if (windowFrames_ >= windowSeconds * rate) {
        previousMax_ = windowMax_;
        windowMax_ = burst_;
        windowFrames_ = 0;
    }
    if (ranShort_)
        frames_.store(std::max(windowMax_, previousMax_), std::memory_order_relaxed);
}

void DeviceBurst::Took(unsigned got, unsigned count)
{
    if (got >= count || burst_ <= count || ranShort_)
        return;
    ranShort_ = true;
    frames_.store(std::max(windowMax_, previousMax_), std::memory_order_relaxed);
}

} // namespace kivo::player
