#include "effect_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kivo::demo::effect_sounds {

using kivo::player::AudioClip;

namespace {

constexpr double pi = 3.141592653589793;

// White noise in -1..1 from our own generator: the standard distributions
// differ between libraries, and the files must not.
class Noise
{
public:
    explicit Noise(uint64_t seed)
        : state_(seed)
    {
    }
    double Next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0;
    }

private:
    uint64_t state_;
};

class LowPass
{
public:
    LowPass(double hz, int poles)
        : a_(1.0 - std::exp(-2.0 * pi * hz / rate))
        , y_(static_cast<size_t>(poles), 0.0)
    {
    }
    double Next(double x)
    {
        for (double& y : y_)
            x = y += a_ * (x - y);
        return x;
    }

private:
    double a_;
    std::vector<double> y_;
};

// Noise between two corners, low and high.
class BandNoise
{
public:
    BandNoise(uint64_t seed, double lowHz, double highHz, int poles)
        : noise_(seed)
        , below_(lowHz, poles)
        , above_(highHz, poles)
    {
    }
    double Next()
    {
        const double x = noise_.Next();
        return above_.Next(x) - below_.Next(x);
    }

private:
    Noise noise_;
    LowPass below_;
    LowPass above_;
};

void Normalize(std::vector<float>& samples, float peak)
{
    float loudest = 0.0f;
    for (float s : samples)
        loudest = std::max(loudest, std::fabs(s));
    if (loudest > 0.0f)
        for (float& s : samples)
            s *= peak / loudest;
}

AudioClip Mono(std::vector<float> samples)
{
    AudioClip clip;
    clip.sampleRate = rate;
    clip.channels = 1;
    clip.samples = std::move(samples);
    return clip;
}

} // namespace

AudioClip Thunder()
{
    const size_t frames = static_cast<size_t>(thunderSeconds * rate);
    const size_t tail = rate / 10;
    BandNoise rumble(0x7468756e646572ULL, 30.0, 160.0, 3);
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double envelope = (1.0 - std::exp(-t / 0.06)) * std::exp(-t / 0.7);
        // The decay ends in silence, not on a cut.
        if (i + tail > frames)
            envelope *= 0.5 - 0.5 * std::cos(pi * static_cast<double>(frames - i) / tail);
        out[i] = static_cast<float>(envelope * rumble.Next());
    }
    Normalize(out, 0.9f);
    return Mono(std::move(out));
}

AudioClip Rain()
{
    const size_t frames = static_cast<size_t>(rainSeconds * rate);
    const size_t fade = rate / 4;
    BandNoise hiss(0x7261696eULL, 300.0, 2500.0, 4);
    for (size_t i = 0; i < rate / 10; ++i)
        hiss.Next(); // past the filters' start
    std::vector<double> x(frames + fade);
    for (double& s : x)
        s = hiss.Next();
    // The noise past the end fades into the head, so the loop's last sample
    // is followed by the very sample that came after it.
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        double s = x[i];
        if (i < fade) {
            const double w = 0.5 * pi * static_cast<double>(i) / fade;
            s = x[i] * std::sin(w) + x[frames + i] * std::cos(w);
        }
        out[i] = static_cast<float>(s);
    }
    Normalize(out, 0.6f);
    return Mono(std::move(out));
}

} // namespace kivo::demo::effect_sounds
