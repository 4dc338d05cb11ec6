#include "render/stem_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kivo::player {

namespace {
constexpr int64_t chunkFrames = SongStems::chunkFrames;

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
