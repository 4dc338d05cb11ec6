#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

namespace kivo::player {

// The real-time stretcher on a stereo mix: tempo without a change of pitch,
// transposition without a change of tempo. Runs on the render thread.
class MixStretcher
{
public:
    explicit MixStretcher(unsigned rate);
    ~MixStretcher();

    // Starts afresh at the settings given: the first frame fed is the first
    // frame retrieved, after skip more frames of output. Primed, the caller
    // feeds Pad() frames of the audio before its first frame instead of the
    // silence the stretcher is otherwise padded with: the first frame
    // retrieved is then the one after them, settled.
    void Reset(double timeRatio, double pitchScale, size_t skip = 0, bool primed = false);
    size_t Pad() const;
    size_t Required() const;
    void Process(const float* interleaved, size_t frames);
    size_t Available() const;
    // Adds up to frames stretched frames into interleaved, frame i weighted
    // by gain + i * step; returns how many.
    size_t AddTo(float* interleaved, size_t frames, float gain = 1.0f, float step = 0.0f);
    unsigned Rate() const { return rate_; }

    // Stretchers alive in the process (tests: none for a plain song).
    static inline std::atomic<int> live{0};

private:
    size_t Ready() const; // frames the stretcher holds, the start delay's among them

    unsigned rate_;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    std::vector<float> left_, right_;
    size_t skip_ = 0; // output frames of the start delay
};

} // namespace kivo::player
