#pragma once

#include <cstdint>
#include <vector>

namespace kivo::player {

class EffectBank;

// The sound effects one song plays, by tick, with their effects' places in
// the bank. Built by the engine when the plans change, read by the renderer.
struct EffectCues
{
    struct Point
    {
        uint32_t tick = 0;
        uint32_t effect = 0;
    };
    struct Range
    {
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t effect = 0;
        bool Holds(double tick) const { return tick >= start && tick < end; }
    };
    const EffectBank* bank = nullptr;
    uint64_t version = 0; // a new one for each build
    std::vector<Point> points; // ascending tick
    std::vector<Range> ranges;
};

} // namespace kivo::player
