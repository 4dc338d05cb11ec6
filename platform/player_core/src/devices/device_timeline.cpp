#include "devices/device_timeline.h"

#include <algorithm>
#include <cmath>

namespace kivo::player {

void DeviceTimeline::Played(uint64_t read, unsigned got, unsigned count, unsigned rate, int64_t nowNs,
                            double streamSeconds)
{
    if (rate == 0)
        return;
    const bool reported = streamSeconds >= 0;
    const int64_t reportedNs = reported ? static_cast<int64_t>(std::llround(streamSeconds * 1e9)) : 0;
    if (rate != rate_ || (reported && reportedNs < lastStreamNs_)) {
        // A new stream: the old placement says nothing about it.
        seen_ = 0;
        rate_ = rate;
        frames_ = 0;
    }
    const int64_t sinceStart = reported ? reportedNs : static_cast<int64_t>(frames_ * 1'000'000'000ULL / rate);
    lastStreamNs_ = sinceStart;
    const int64_t sample = nowNs - sinceStart;
    int64_t offset = sample;
    for (size_t i = 0; i < std::min<size_t>(seen_, offsets_.size()); ++i)
        offset = std::min(offset, offsets_[i]);
    // Later by more than two buffers is no waking late: the device stopped
    // for a while (not pulled, or it ran dry) and plays on from now.
    if (sample - offset > 2 * static_cast<int64_t>(count) * 1'000'000'000LL / rate) {
        seen_ = 0;
        offset = sample;
    }
    offsets_[seen_++ % offsets_.size()] = sample;
    frames_ += count;

    // The next frame of the ring leaves when this buffer has played.
    mappingLock_.Write([&] {
        index_.store(read + got, std::memory_order_relaxed);
        ns_.store(offset + sinceStart + static_cast<int64_t>(count) * 1'000'000'000LL / rate,
                  std::memory_order_relaxed);
    });
}

void DeviceTimeline::Mapping(uint64_t& index, int64_t& ns) const
{
    mappingLock_.Read([&] {
        index = index_.load(std::memory_order_relaxed);
        ns = ns_.load(std::memory_order_relaxed);
    });
}

std::optional<double> DeviceTimeline::IndexAt(int64_t at, unsigned rate) const
{
    uint64_t mapped;
    int64_t ns;
    Mapping(mapped, ns);
    if (ns == 0 || rate == 0)
        return std::nullopt;
    return static_cast<double>(mapped) + (at - ns) * 1e-9 * rate;
}

int64_t DeviceTimeline::LeavesAt(uint64_t index, unsigned rate) const
{
    return LeavesAt(index, rate, 0, 0);
}

int64_t DeviceTimeline::LeavesAt(uint64_t index, unsigned rate, uint64_t gapFrom, uint64_t gapTo) const
{
    uint64_t mapped;
    int64_t ns;
    Mapping(mapped, ns);
    if (rate == 0)
        return ns;
    int64_t frames = static_cast<int64_t>(index - mapped);
    if (gapFrom < gapTo && mapped < gapTo && index >= gapTo)
        frames -= static_cast<int64_t>(gapTo - std::max(gapFrom, mapped));
    return ns + static_cast<int64_t>(std::llround(static_cast<double>(frames) * 1e9 / rate));
}

} // namespace kivo::player
