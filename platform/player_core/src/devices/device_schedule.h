#pragma once

#include <atomic>
#include <cstdint>

namespace kivo::player {

// The device's own schedule, kept from its callbacks: a device thread that
// was held up (its core taken for a while) owes the buffers it missed, and
// then takes them one after another to catch up. Until then the render
// thread renders those frames ahead as well, so that the catching up finds
// them queued. One that goes on from where it came back, without catching
// up, is scheduled anew after a few callbacks. One writer (the device
// callback), any number of readers.
class DeviceSchedule
{
public:
    // At the start of a callback that takes count frames.
    void Called(int64_t nowNs, unsigned count, unsigned rate);
    // How long the device has been held up at nowNs: behind its schedule by
    // more than the buffer it takes next and one more (callbacks that come
    // two at a time are no hold-up); 0 when on time or before its first.
    int64_t HeldNs(int64_t nowNs) const;
    // Frames it owes, held up for at most maxNs; 0 when on time, or when held
    // up for longer: then it stopped, and will not catch up.
    unsigned Owed(int64_t nowNs, unsigned rate, int64_t maxNs) const;
    // The device plays on from where it came back: its next callback starts
    // the schedule anew.
    void Rebase() { lastCount_ = 0; }
    // From when on the device counts as held up; 0 before its first callback.
    int64_t HeldFromNs() const { return heldFrom_.load(std::memory_order_acquire); }

private:
    // The callback's own.
    int64_t scheduledNs_ = 0; // when this callback was due
    int64_t lastLateNs_ = 0;
    unsigned lastCount_ = 0;
    unsigned rate_ = 0;
    unsigned steadilyLate_ = 0; // callbacks in a row that came late and caught nothing up

    std::atomic<int64_t> heldFrom_{0};
};

} // namespace kivo::player
