#include "path_lane.h"

#include <algorithm>
#include <cmath>

namespace kivo::player {

namespace {
constexpr int staleFadeFrames = 64;
} // namespace

PathLane::PathLane() = default;

void PathLane::Open()
{
    state_.store(Seat, std::memory_order_release);
}

void PathLane::Close()
{
    state_.store(Off, std::memory_order_release);
}

void PathLane::Write(const float* frames, unsigned count, uint64_t mainIndex)
{
    int state = state_.load(std::memory_order_acquire);
    if (state == Seated) {
        base_.store(mainIndex - ring_.WriteIndex(), std::memory_order_relaxed);
        if (state_.compare_exchange_strong(state, Live, std::memory_order_acq_rel))
            state = Live;
    }
    if (state != Live || count == 0)
        return;
    if (ring_.Space() < count) {
        // The device stopped pulling for a while: seated anew when it comes back.
        state_.compare_exchange_strong(state, Seat, std::memory_order_acq_rel);
        return;
    }
    ring_.Write(frames, count);
}

// Frames of silence to play before the ring's; skips the ring's frames the
// main output has already played.
unsigned PathLane::Correct(unsigned count, unsigned rate, int64_t nowNs, const Main& main)
{
    if (!main.timeline || rate != main.rate)
        return 0;
    const uint64_t read = ring_.ReadIndex();
    const int64_t leaves = timed_ ? timeline_.LeavesAt(read, rate) : nowNs;
    const int64_t ownLatencyNs = static_cast<int64_t>(std::llround(latency_.load(std::memory_order_relaxed) * 1e9 / rate));
    // Heard together: this device's frame leaves earlier by as much as its latency exceeds the main one's.
    const std::optional<double> mainAt = main.timeline->IndexAt(leaves + ownLatencyNs - main.latencyNs, rate);
    if (!mainAt)
        return 0;
    const double ahead = static_cast<double>(read + base_.load(std::memory_order_relaxed)) - *mainAt;
    if (std::fabs(ahead) <= count / 2.0)
        return 0;
    const auto frames = static_cast<unsigned>(std::min<double>(std::llround(std::fabs(ahead)), 1u << 30));
    if (ahead > 0)
        return std::min(frames, count);
    ring_.Skip(frames);
    return 0;
}

void PathLane::Shape(float* frames, unsigned count, uint64_t read, const Main& main)
{
    // Frames of a replaced path: a short fade, then silence, as on the main output.
    const uint64_t base = base_.load(std::memory_order_relaxed);
    if (main.staleBefore != staleSeen_) {
        staleSeen_ = main.staleBefore;
        staleFade_ = staleFadeFrames;
    }
    for (unsigned i = 0; i < count && read + base + i < main.staleBefore; ++i) {
        const float g = staleFade_ > 0 ? static_cast<float>(staleFade_--) / staleFadeFrames : 0.0f;
        frames[2 * i] *= g;
        frames[2 * i + 1] *= g;
    }
    for (unsigned i = 0; i < count; ++i) {
        const float g = masterFrom_ + (main.master - masterFrom_) * (i + 1) / count;
        frames[2 * i] = std::clamp(frames[2 * i] * g, -1.0f, 1.0f);
        frames[2 * i + 1] = std::clamp(frames[2 * i + 1] * g, -1.0f, 1.0f);
    }
    masterFrom_ = main.master;
}

void PathLane::Callback(float* frames, unsigned count, unsigned rate, double streamSeconds, int64_t nowNs,
                        const Main& main)
{
    int state = state_.load(std::memory_order_acquire);
    if (state == Seat) {
        ring_.Skip(ring_.Queued());
        state_.compare_exchange_strong(state, Seated, std::memory_order_acq_rel);
    }
    // At another rate than the main output's, its frames would not keep time.
    if (state != Live || (main.rate != 0 && rate != main.rate)) {
        std::fill(frames, frames + 2 * count, 0.0f);
        timed_ = false;
        return;
    }
    const unsigned pad = Correct(count, rate, nowNs, main);
    std::fill(frames, frames + 2 * pad, 0.0f);
    const uint64_t read = ring_.ReadIndex();
    const unsigned got = ring_.Read(frames + 2 * pad, count - pad);
    std::fill(frames + 2 * (pad + got), frames + 2 * count, 0.0f);
    timeline_.Played(read - pad, pad + got, count, rate, nowNs, streamSeconds);
    timed_ = true;
    Shape(frames + 2 * pad, got, read, main);
}

} // namespace kivo::player
