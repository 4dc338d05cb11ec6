/*
 * An envelope follows the frame peaks: up at once, held, then falling by a constant factor a
 * frame. Above the threshold both channels get the gain Knee(envelope_) / envelope_. The envelope
 * and hold carry over between calls, so a buffer's edge makes no step in the gain.
 */
#include "devices/output_limiter.h"

#include <algorithm>
#include <cmath>

namespace kivo::player {

namespace {

// Infinite and NaN samples count as this loud, so the envelope stays finite.
constexpr float kLoudest = 1.0e4f;

float FramePeak(const float* frame)
{
    const float peak = std::max(std::fabs(frame[0]), std::fabs(frame[1]));
    return peak < kLoudest ? peak : kLoudest;
}

} // namespace

float OutputLimiter::Knee(float peak)
{
    // Slope 1 at the threshold, so the level turns down without a corner.
    constexpr float width = kCeiling - kThreshold;
    // A peak of 1.0 comes out at about 0.970.
    return kThreshold + width * std::tanh((peak - kThreshold) / width);
}

void OutputLimiter::Process(float* frames, unsigned count, unsigned rate)
{
    if (rate != rate_)
        SetRate(rate);
    for (unsigned i = 0; i < count; ++i) {
        float* frame = frames + 2 * i;
        const float peak = FramePeak(frame);
        // An equal peak starts the hold again too.
        if (peak >= envelope_) {
            envelope_ = peak;
            hold_ = holdFrames_;
        } else if (hold_ > 0) {
            --hold_;
        } else {
            envelope_ = std::max(peak, envelope_ * fall_);
        }
        if (envelope_ <= kThreshold)
            continue;
        const float gain = Knee(envelope_) / envelope_;
        // The envelope stops at kLoudest, so a sample of 20000 still comes to about 2 after the
        // gain and needs the clamp.
        frame[0] = std::clamp(frame[0] * gain, -kCeiling, kCeiling);
        frame[1] = std::clamp(frame[1] * gain, -kCeiling, kCeiling);
    }
}

void OutputLimiter::Reset()
{
    envelope_ = 0;
    hold_ = 0;
}

void OutputLimiter::SetRate(unsigned rate)
{
    rate_ = rate;
    const double r = rate > 0 ? rate : 48000.0;
    // At 48000 the hold is 1200 frames, and the release falls to about 37% in 3840.
    holdFrames_ = static_cast<unsigned>(std::lround(kHoldSeconds * r));
    fall_ = static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * r)));
}

} // namespace kivo::player
