#pragma once

namespace kivo::player {

// Keeps what a device plays off its rails when the stems, the click and the
// effects add up past full scale. A frame whose peak and recent peaks stay
// at or below kThreshold passes bit for bit; above it one gain for both
// channels, set at once by the peak, held, then let back, brings the peak
// under a soft knee that ends below kCeiling. No look-ahead, so no delay;
// no allocation and no lock, for the device callback.
class OutputLimiter
{
public:
    static constexpr float kThreshold = 0.891f; // -1 dBFS
    static constexpr float kCeiling = 0.989f;   // -0.1 dBFS
    // Longer than a period of the lowest bass, so a steady tone is turned
    // down by a steady gain and keeps its shape.
    static constexpr double kHoldSeconds = 0.025;
    static constexpr double kReleaseSeconds = 0.08;

    // count interleaved stereo frames, in place.
    void Process(float* frames, unsigned count, unsigned rate);
    // From silence: a new stream, another device.
    void Reset();

    // The peak level the knee turns peak into (peak above kThreshold).
    static float Knee(float peak);

private:
    void SetRate(unsigned rate);

    float envelope_ = 0; // the peak the gain answers, held and let fall
    unsigned hold_ = 0;  // frames before it falls
    unsigned rate_ = 0;
    unsigned holdFrames_ = 0;
    float fall_ = 1.0f; // the envelope's factor a frame
};

} // namespace kivo::player
