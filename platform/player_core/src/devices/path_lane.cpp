#include "devices/path_lane.h"

#include <algorithm>
#include <cmath>

namespace kivo::player {

namespace {
constexpr int staleFadeFrames = 64;
constexpr int seamFadeFrames = 128;  // under 3 ms at 48 kHz, over a skip or a pad
constexpr double speedChange = 0.0025; // unheard on a sustained sound, well past any crystal's drift
} // namespace

PathLane::PathLane()
    : scratch_(2 * (ring_.Capacity() + 1), 0.0f)
{
}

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

// Frames by which what this device plays next is ahead of what the main
// output plays at the same moment; nothing while the main output says nothing.
std::optional<double> PathLane::Ahead(unsigned rate, int64_t nowNs, const Main& main) const
{
    if (!main.timeline || rate != main.rate)
        return std::nullopt;
    const uint64_t read = ring_.ReadIndex();
    const int64_t leaves = timed_ ? timeline_.LeavesAt(read, rate) : nowNs;
    const int64_t ownLatencyNs = static_cast<int64_t>(std::llround(latency_.load(std::memory_order_relaxed) * 1e9 / rate));
    // Heard together: this device's frame leaves earlier by as much as its latency exceeds the main one's.
    const std::optional<double> mainAt = main.timeline->IndexAt(leaves + ownLatencyNs - main.latencyNs, rate);
    if (!mainAt)
        return std::nullopt;
    return static_cast<double>(read + base_.load(std::memory_order_relaxed)) + phase_ - *mainAt;
}

// Past a quarter of the largest buffer the ring plays a touch slower or
// faster until the offset has gone, so that a drifting crystal is never heard.
void PathLane::Glide(float* frames, unsigned count, std::optional<double> ahead, const Main& main)
{
    if (!ahead)
        gentle_ = 0;
    else if (gentle_ == 0 && std::fabs(*ahead) > span_ / 4.0)
        gentle_ = *ahead > 0 ? 1 : -1;
    else if (gentle_ != 0 && *ahead * gentle_ <= 0)
        gentle_ = 0;
    // Back at the ring's own speed, the block that follows lands on a whole frame.
    const double step = gentle_ != 0 ? 1.0 - gentle_ * speedChange
                                     : (std::round(phase_ + count) - phase_) / count;
    if (step != 1.0 || phase_ != 0.0) {
        const double end = phase_ + count * step;
        const auto needed = static_cast<unsigned>(std::ceil(end - 1e-7));
        if (needed < scratch_.size() / 2 && needed <= ring_.Queued()) {
            Resample(frames, count, step, main);
            return;
        }
        // The ring ran short: it is played as it is.
        phase_ = 0;
        gentle_ = 0;
    }
    Take(frames, count, 0, main);
}

// Plays count frames from the ring at step ring frames per frame, by linear
// interpolation from the frame played last.
void PathLane::Resample(float* frames, unsigned count, double step, const Main& main)
{
    const double end = phase_ + count * step;
    const auto needed = static_cast<unsigned>(std::ceil(end - 1e-7));
    const uint64_t read = ring_.ReadIndex();
    scratch_[0] = last_[0];
    scratch_[1] = last_[1];
    ring_.Read(scratch_.data() + 2, needed);
    for (unsigned i = 0; i < count; ++i) {
        const double at = std::min(phase_ + (i + 1) * step, static_cast<double>(needed));
        const auto k = std::min(static_cast<unsigned>(at), needed - 1);
        const auto f = static_cast<float>(at - k);
        for (unsigned c = 0; c < 2; ++c)
            frames[2 * i + c] = scratch_[2 * k + c] + (scratch_[2 * (k + 1) + c] - scratch_[2 * k + c]) * f;
    }
    phase_ = std::min(0.0, end - needed);
    if (phase_ > -1e-7)
        phase_ = 0;
    last_[0] = scratch_[2 * needed];
    last_[1] = scratch_[2 * needed + 1];
    Stale(frames, count, read, main);
}

// A large offset at once: the ring fades out, is skipped or paused, and fades in.
void PathLane::Jump(float* frames, unsigned count, double ahead, const Main& main)
{
    gentle_ = 0;
    phase_ = 0;
    const unsigned fade = std::min<unsigned>(seamFadeFrames, count / 4);
    unsigned at = Take(frames, fade, -static_cast<int>(fade), main);
    const auto offset = static_cast<unsigned>(std::min<double>(std::llround(std::fabs(ahead)), 1u << 30));
    if (ahead < 0) {
        ring_.Skip(offset);
    } else {
        const unsigned pad = std::min(offset, count - 2 * fade);
        std::fill(frames + 2 * at, frames + 2 * (at + pad), 0.0f);
        at += pad;
        last_[0] = last_[1] = 0.0f;
    }
    Take(frames + 2 * at, count - at, static_cast<int>(fade), main);
}

// Copies count frames from the ring, silence where it ran dry; a fade of
// that many frames in (positive) or out (negative) over their start or whole.
unsigned PathLane::Take(float* frames, unsigned count, int fade, const Main& main)
{
    const uint64_t read = ring_.ReadIndex();
    const unsigned got = ring_.Read(frames, count);
    std::fill(frames + 2 * got, frames + 2 * count, 0.0f);
    const auto length = static_cast<unsigned>(std::abs(fade));
    for (unsigned i = 0; i < std::min(got, length); ++i) {
        const float g = fade > 0 ? static_cast<float>(i + 1) / (length + 1)
                                 : static_cast<float>(length - i) / (length + 1);
        frames[2 * i] *= g;
        frames[2 * i + 1] *= g;
    }
    if (count > 0) {
        last_[0] = frames[2 * (count - 1)];
        last_[1] = frames[2 * count - 1];
    }
    Stale(frames, got, read, main);
    return count;
}

void PathLane::Stale(float* frames, unsigned count, uint64_t read, const Main& main)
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
}

void PathLane::Master(float* frames, unsigned count, unsigned rate, const Main& main)
{
    for (unsigned i = 0; i < count; ++i) {
        const float g = masterFrom_ + (main.master - masterFrom_) * (i + 1) / count;
        frames[2 * i] *= g;
        frames[2 * i + 1] *= g;
    }
    masterFrom_ = main.master;
    limiter_.Process(frames, count, rate);
}

// Between devices, nothing of the last one's stream carries over.
void PathLane::Rest()
{
    timed_ = false;
    gentle_ = 0;
    phase_ = 0;
    last_[0] = last_[1] = 0.0f;
    limiter_.Reset();
}

void PathLane::Callback(float* frames, unsigned count, unsigned rate, double streamSeconds, int64_t nowNs,
                        const Main& main)
{
    int state = state_.load(std::memory_order_acquire);
    if (state == Seat) {
        ring_.Skip(ring_.Queued());
        span_ = 0;
        state_.compare_exchange_strong(state, Seated, std::memory_order_acq_rel);
    }
    // At another rate than the main output's, its frames would not keep time.
    if (state != Live || (main.rate != 0 && rate != main.rate) || count == 0) {
        std::fill(frames, frames + 2 * count, 0.0f);
        Rest();
        return;
    }
    span_ = std::max(span_, count);
    const std::optional<double> ahead = Ahead(rate, nowNs, main);
    if (ahead && std::fabs(*ahead) > span_ / 2.0)
        Jump(frames, count, *ahead, main);
    else
        Glide(frames, count, ahead, main);
    // The ring's next frame leaves once this buffer has played.
    timeline_.Played(ring_.ReadIndex(), 0, count, rate, nowNs, streamSeconds);
    timed_ = true;
    Master(frames, count, rate, main);
}

} // namespace kivo::player
