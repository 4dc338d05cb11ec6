#pragma once

#include "rings/sequence_lock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace kivo::player {

// When the frames of a ring leave the device, on the engine's clock, taken
// from what the device has played: its stream time, or its played-frame
// count where it reports none. Callbacks wake late by varying amounts while
// the device plays at a steady rate, so the earliest placement of the last
// few callbacks counts (a short window, as device and clock may drift
// apart); a device that stopped for a while is placed anew. One writer (the
// device callback), any number of readers.
class DeviceTimeline
{
public:
    // The callback took `got` of `count` frames from the ring, starting at
    // ring frame `read`; streamSeconds is the device's time of its first
    // frame, negative when the device reports none.
    void Played(uint64_t read, unsigned got, unsigned count, unsigned rate, int64_t nowNs, double streamSeconds);
    // The clock time at which ring frame `index` leaves the device (its own
    // latency not counted); 0 before the first callback.
    int64_t LeavesAt(uint64_t index, unsigned rate) const;
    // The same where the frames [gapFrom, gapTo) are to be skipped unplayed
    // by a callback that has not reached them yet.
    int64_t LeavesAt(uint64_t index, unsigned rate, uint64_t gapFrom, uint64_t gapTo) const;
    // The ring frame that leaves the device at clock time ns; nothing before
    // the first callback.
    std::optional<double> IndexAt(int64_t ns, unsigned rate) const;

private:
    void Mapping(uint64_t& index, int64_t& ns) const;

    // The callback's own.
    unsigned rate_ = 0;
    uint64_t frames_ = 0;
    int64_t lastStreamNs_ = 0;
    std::array<int64_t, 16> offsets_{}; // clock minus stream time, per callback
    unsigned seen_ = 0;

    SequenceLock mappingLock_;
    std::atomic<uint64_t> index_{0};
    std::atomic<int64_t> ns_{0};
};

} // namespace kivo::player
