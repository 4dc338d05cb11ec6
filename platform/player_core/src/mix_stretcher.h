#pragma once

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

    // Starts afresh (a new place in the music): the first frame fed is the
    // first frame retrieved.
    void Reset();
    void Set(double timeRatio, double pitchScale);
    size_t Required() const;
    void Process(const float* interleaved, size_t frames);
    size_t Available() const;
    // Adds up to frames stretched frames into interleaved; returns how many.
    size_t AddTo(float* interleaved, size_t frames);
    unsigned Rate() const { return rate_; }

private:
    unsigned rate_;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    std::vector<float> left_, right_;
    size_t skip_ = 0; // output frames of the start delay
};

} // namespace kivo::player
