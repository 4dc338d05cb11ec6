#pragma once

#include "kivo_player_core/song_timing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo::player {

// What the engine plays of a song's change log, in its own terms.
struct PlanRange
{
    uint32_t id = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    int value = 0; // loop count, half steps
};

struct PlanPoint
{
    uint32_t id = 0;
    uint32_t tick = 0;
    size_t cue = 0; // index of the OSC cue handed back to the owner
};

// A sound-effect event: a point one sounds from start, a range one loops
// from start to end. The show's effect list says what the name plays.
struct PlanEffect
{
    uint32_t id = 0;
    uint32_t start = 0;
    uint32_t end = 0; // a point effect: its start
    std::string name;
};

struct SongPlan
{
    std::vector<PlanRange> cuts;
    std::vector<PlanRange> vamps;   // value: count, 0 until the exit
    std::vector<PlanRange> repeats; // value: count
    std::vector<PlanRange> skips;
    std::vector<PlanPoint> caesuras;
    std::vector<PlanRange> transpositions;
    std::vector<TempoScaleRange> tempoScales;
    std::vector<ClickRange> clicks;
    std::vector<PlanPoint> markers;
    std::vector<PlanPoint> oscCues;
    std::vector<PlanEffect> pointEffects;
    std::vector<PlanEffect> rangeEffects;
    std::optional<uint8_t> attacca;
};

} // namespace kivo::player
