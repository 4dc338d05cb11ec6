#pragma once

#include "rings/audio_ring.h"
#include "devices/device_timeline.h"
#include "devices/output_limiter.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace kivo::player {

// The stream of one output path on a device of its own. The render thread
// writes the path's frames at the main output's frame indices; the device's
// callback only copies from the ring and keeps its place within a buffer of
// what the main output plays: where the two devices' crystals run apart it
// plays the ring a touch faster or slower until the two meet again, and only
// a large offset (a device that stalled, a first seating) is skipped or
// padded, behind a short fade.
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

    std::optional<double> Ahead(unsigned rate, int64_t nowNs, const Main& main) const;
    void Glide(float* frames, unsigned count, std::optional<double> ahead, const Main& main);
    void Resample(float* frames, unsigned count, double step, const Main& main);
    void Jump(float* frames, unsigned count, double ahead, const Main& main);
    unsigned Take(float* frames, unsigned count, int fade, const Main& main);
    void Stale(float* frames, unsigned count, uint64_t read, const Main& main);
    void Master(float* frames, unsigned count, unsigned rate, const Main& main);
    void Rest();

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
    OutputLimiter limiter_;
    unsigned span_ = 0;          // the largest buffer the device took
    int gentle_ = 0;             // 1: playing slower, -1: faster, to meet the main output
    double phase_ = 0;           // where the next frame falls, from the ring's next frame (-1, 0]
    float last_[2] = {0, 0};     // the frame played last, before gains
    std::vector<float> scratch_; // the ring's frames of a block played at another speed
};

} // namespace kivo::player
