#include "render/stem_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kivo::player {

namespace {
constexpr int64_t chunkFrames = SongStems::chunkFrames;
// A step this close to one stem frame per frame reads within this many
// frames of one over a run: read as one.
constexpr double unitTolerance = 1e-6;

// Adds output frame j at the stem's gains, steady or along the ramp.
template <bool Steady>
inline void AddFrame(float* out, unsigned j, float l, float r, const StemGains& g, const float* weight,
                     const float* ramp)
{
    const float w = weight[j];
    if constexpr (Steady) {
        out[2 * j] += l * g.left0 * w;
        out[2 * j + 1] += r * g.right0 * w;
    } else {
        const float t = ramp[j];
        out[2 * j] += l * (g.left0 + (g.left1 - g.left0) * t) * w;
        out[2 * j + 1] += r * (g.right0 + (g.right1 - g.right0) * t) * w;
    }
}

// Frames [j0, j1) of one decoded chunk whose first frame is chunkStart: the
// same arithmetic as frame by frame, without a test per frame.
template <bool Steady>
void MixRun(float* out, const float* data, int64_t chunkStart, unsigned ch, double from, double step, unsigned first,
            unsigned j0, unsigned j1, const StemGains& g, const float* weight, const float* ramp)
{
    for (unsigned j = j0; j < j1; ++j) {
        const double pos = from + (first + j) * step;
        const auto idx = static_cast<int64_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(idx));
        const float* a = data + static_cast<size_t>(idx - chunkStart) * ch;
        const float* b = a + ch;
        const float l = a[0] + (b[0] - a[0]) * frac;
        const float r = ch > 1 ? a[1] + (b[1] - a[1]) * frac : l;
        AddFrame<Steady>(out, j, l, r, g, weight, ramp);
    }
}

// A run that reads one stem frame per output frame (no tempo scale, the
// stem at the device's rate): the same interpolation at one fraction,
// without the position's arithmetic per frame, so that it vectorises.
template <bool Steady, unsigned Ch>
void MixUnitRun(float* out, const float* a, float frac, unsigned j0, unsigned j1, const StemGains& g,
                const float* weight, const float* ramp)
{
    for (unsigned j = j0; j < j1; ++j) {
        const float* f = a + static_cast<size_t>(j - j0) * Ch;
        const float l = f[0] + (f[Ch] - f[0]) * frac;
        const float r = Ch > 1 ? f[1] + (f[Ch + 1] - f[1]) * frac : l;
        AddFrame<Steady>(out, j, l, r, g, weight, ramp);
    }
}

template <bool Steady>
void MixUnit(float* out, const float* data, int64_t chunkStart, unsigned ch, double pos, unsigned j0, unsigned j1,
             const StemGains& g, const float* weight, const float* ramp)
{
    const auto idx = static_cast<int64_t>(pos);
    const float frac = static_cast<float>(pos - static_cast<double>(idx));
    const float* a = data + static_cast<size_t>(idx - chunkStart) * ch;
    if (ch == 1)
        MixUnitRun<Steady, 1>(out, a, frac, j0, j1, g, weight, ramp);
    else
        MixUnitRun<Steady, 2>(out, a, frac, j0, j1, g, weight, ramp);
}
} // namespace

bool MixStemFrames(const SongStems& stems, size_t stem, float* frames, unsigned first, unsigned k, double from,
                   double step, const StemGains& g, const float* weight, const float* ramp)
{
    const auto frameCount = static_cast<int64_t>(stems.Frames(stem));
    const unsigned ch = stems.Channels(stem);
    const bool steady = g.left0 == g.left1 && g.right0 == g.right1;
    const auto at = [&](unsigned j) { return from + (first + j) * step; };
    float* out = frames + 2 * first;
    bool missing = false;
    unsigned j = 0;
    while (j < k) {
        const double pos = at(j);
        if (pos < 0) {
            ++j;
            continue;
        }
        const auto idx = static_cast<int64_t>(pos);
        if (idx >= frameCount)
            break; // the frame after the last one reads as silence
        const int64_t c = idx / chunkFrames;
        // The frames that read this chunk: moving forward, up to its end or
        // the stem's; otherwise one at a time.
        const int64_t end = std::min((c + 1) * chunkFrames, frameCount);
        const auto inside = [&](unsigned i) { return static_cast<int64_t>(at(i)) < end; };
        unsigned stop = j + 1;
        if (step > 0) {
            const double room = std::ceil((static_cast<double>(end) - pos) / step);
            stop = j + static_cast<unsigned>(std::clamp<double>(room, 1.0, k - j));
            while (stop > j + 1 && !inside(stop - 1))
                --stop;
            while (stop < k && inside(stop))
                ++stop;
        }
        int slot = -1;
        const float* data = stems.Pin(c, stem, slot);
        if (!data) {
            missing = true; // not decoded in time: this stem is silent here
        } else if (std::fabs(step - 1.0) * (stop - j) < unitTolerance && ch <= 2) {
            if (steady)
                MixUnit<true>(out, data, c * chunkFrames, ch, pos, j, stop, g, weight, ramp);
            else
                MixUnit<false>(out, data, c * chunkFrames, ch, pos, j, stop, g, weight, ramp);
        } else if (steady) {
            MixRun<true>(out, data, c * chunkFrames, ch, from, step, first, j, stop, g, weight, ramp);
        } else {
            MixRun<false>(out, data, c * chunkFrames, ch, from, step, first, j, stop, g, weight, ramp);
        }
        stems.Unpin(slot);
        j = stop;
    }
    return !missing;
}

} // namespace kivo::player
