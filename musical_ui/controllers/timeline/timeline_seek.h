#pragma once

#include <cstdint>

namespace kivo::qt {
class BarsBeatsEventSequence;
}

namespace kivo::qt::timeline {

// The tick a click at a base pixel seeks to: the click's tick, kept at or
// before the song's length, snapped to the nearest bar or beat (a tie goes
// to the earlier one). Without bars and beats it is tick 0.
std::uint32_t ClickSeekTick(int basePixel, std::uint32_t songLength, const BarsBeatsEventSequence* barsBeats);

} // namespace kivo::qt::timeline
