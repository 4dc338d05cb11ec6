#include "stretch/mix_stretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>

namespace kivo::player {

using RubberBand::RubberBandStretcher;

namespace {
// Time ratio times pitch scale (the stretch its windows make; the shift in
// pitch is a resampling on top) from which the percussive onset detector is
// used: twice, whatever the rounding of the two.
constexpr double percussiveFrom = 2.0 - 1e-6;
} // namespace

MixStretcher::MixStretcher(unsigned rate)
    : rate_(rate)
    // Each lane keeps its ratio and pitch for its life: the pitch mode for
    // changing pitch on the way would cost much and bring nothing. Phases
    // are reset at a transient only above the range of fundamentals: reset
    // there too, a held note's pitch wandered by up to 12 cents; never
    // reset, a held note lost up to 8 dB and onsets came late.
    , stretcher_(std::make_unique<RubberBandStretcher>(rate, 2,
                                                       RubberBandStretcher::OptionProcessRealTime
                                                           | RubberBandStretcher::OptionTransientsMixed
                                                           | RubberBandStretcher::OptionChannelsTogether))
{
    stretcher_->setMaxProcessSize(4096);
    left_.resize(4096);
    right_.resize(4096);
    Reset(1.0, 1.0);
    live.fetch_add(1, std::memory_order_relaxed);
}

MixStretcher::~MixStretcher()
{
    live.fetch_sub(1, std::memory_order_relaxed);
}

void MixStretcher::Reset(double timeRatio, double pitchScale, size_t skip, bool primed)
{
    stretcher_->reset();
    // The start delay depends on the ratio and the pitch: set them first.
    stretcher_->setTimeRatio(timeRatio);
    stretcher_->setPitchScale(pitchScale);
    // Stretched twice or more, the general detector takes each swell of a
    // held note for an onset: every reset there is a hop not stretched, won
    // back over the hops after it, and a held note ran 0.2 % long at half
    // speed an octave up, 0.07 % short at half speed. The percussive one
    // resets at attacks only. Not below: with it, an attacca at 80 % a tone
    // up lost its level after the join.
    stretcher_->setDetectorOption(timeRatio * pitchScale >= percussiveFrom
                                      ? RubberBandStretcher::OptionDetectorPercussive
                                      : RubberBandStretcher::OptionDetectorCompound);
    // Padding in front, and the same delay skipped at the output, line the
    // stretched audio up with what was fed.
    const size_t pad = primed ? 0 : stretcher_->getPreferredStartPad();
    std::fill(left_.begin(), left_.end(), 0.0f);
    std::fill(right_.begin(), right_.end(), 0.0f);
    for (size_t done = 0; done < pad;) {
        const size_t n = std::min(pad - done, left_.size());
        const float* in[2] = {left_.data(), right_.data()};
        stretcher_->process(in, n, false);
        done += n;
    }
    skip_ = stretcher_->getStartDelay() + skip;
}

size_t MixStretcher::Pad() const
{
    return stretcher_->getPreferredStartPad();
}

size_t MixStretcher::Required() const
{
    return stretcher_->getSamplesRequired();
}

void MixStretcher::Process(const float* interleaved, size_t frames)
{
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(frames - done, left_.size());
        for (size_t i = 0; i < n; ++i) {
            left_[i] = interleaved[2 * (done + i)];
            right_[i] = interleaved[2 * (done + i) + 1];
        }
        const float* in[2] = {left_.data(), right_.data()};
        stretcher_->process(in, n, false);
        done += n;
    }
}

size_t MixStretcher::Available() const
{
    const size_t available = Ready();
    return available > skip_ ? available - skip_ : 0;
}

size_t MixStretcher::Ready() const
{
    const int n = stretcher_->available();
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t MixStretcher::AddTo(float* interleaved, size_t frames, float gain, float step)
{
    // Asked for more than it holds, the stretcher warns on stderr: ask for
    // what it has.
    for (size_t n; skip_ > 0 && (n = std::min({skip_, left_.size(), Ready()})) > 0;) {
        float* out[2] = {left_.data(), right_.data()};
        skip_ -= stretcher_->retrieve(out, n);
    }
    size_t done = 0;
    for (size_t n; done < frames && skip_ == 0 && (n = std::min({frames - done, left_.size(), Ready()})) > 0;) {
        float* out[2] = {left_.data(), right_.data()};
        const size_t got = stretcher_->retrieve(out, n);
        if (got == 0)
            break;
        for (size_t i = 0; i < got; ++i) {
            const float g = gain + static_cast<float>(done + i) * step;
            interleaved[2 * (done + i)] += left_[i] * g;
            interleaved[2 * (done + i) + 1] += right_[i] * g;
        }
        done += got;
    }
    return done;
}

} // namespace kivo::player
