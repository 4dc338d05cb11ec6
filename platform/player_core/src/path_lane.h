#pragma once

#include "audio_ring.h"
#include "device_timeline.h"

#include <atomic>
#include <cstdint>

namespace kivo::player {

// The stream of one output path on a device of its own. The render thread
// writes the path's frames at the main output's frame indices; the device's
// callback only copies from the ring and keeps its place within a buffer of
// what the main output plays, skipping or padding where the two devices'
// crystals run apart.
class PathLane
{
public:
    // What the main output plays, for the callback to follow.
    struct Main
    {
        const DeviceTimeline* timeline = nullptr;
        unsigned rate = 0;
        int64_t latencyNs = 0;
        uint64_t staleBefore = 0; // frames of a replaced path end here
        float master = 1.0f;
    };

    PathLane();

    // The owner: before the device starts, and after it stopped.
    void Open();
    void Close();
    // Frames between the callback and the speaker, as the device reports them.
    void SetLatencyFrames(unsigned frames) { latency_.store(frames, std::memory_order_relaxed); }
    // The device may pull: the lane is seated or about to be by the callback.
    bool Ready() const { return state_.load(std::memory_order_acquire) != Seated; }

    // The render thread: count frames of the main output's frame `mainIndex` on.
    void Write(const float* frames, unsigned count, uint64_t mainIndex);

    // The device callback.
    void Callback(float* frames, unsigned count, unsigned rate, double streamSeconds, int64_t nowNs, const Main& main);

private:
    // Off: no device. Seat: the callback drops what is queued. Seated: the
    // render thread places the ring against the main output. Live: playing.
    enum State : int { Off, Seat, Seated, Live };

    unsigned Correct(unsigned count, unsigned rate, int64_t nowNs, const Main& main);
    void Shape(float* frames, unsigned count, uint64_t read, const Main& main);

    AudioRing ring_{16384};
    std::atomic<int> state_{Off};
    std::atomic<uint64_t> base_{0}; // main frame index minus ring index, while Live
    std::atomic<unsigned> latency_{0};

    // The callback's own.
    DeviceTimeline timeline_;
    bool timed_ = false;
    uint64_t staleSeen_ = 0;
    int staleFade_ = 0;
    float masterFrom_ = 1.0f;
};

} // namespace kivo::player
