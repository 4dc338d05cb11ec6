#pragma once

#include "stems/song_stems.h"

#include <cstddef>

namespace kivo::player {

// A stem's gains, left and right, at the start and the end of a block.
struct StemGains
{
    float left0 = 0, left1 = 0;
    float right0 = 0, right1 = 0;
};

// One stem's frames [first, first + k) of a block into frames, read at stem
// frame from + j * step for frame j; weight and ramp (the gains' place in
// the block) start at first. False when a chunk it needed was not decoded in
// time (that stretch of the stem is silent).
bool MixStemFrames(const SongStems& stems, size_t stem, float* frames, unsigned first, unsigned k, double from,
                   double step, const StemGains& gains, const float* weight, const float* ramp);

} // namespace kivo::player
