#pragma once

#include <cstdint>
#include <vector>

namespace kivo::player {

// One stretch of the played path: ticks [from, to) in a row, then a jump to
// the next span, a hold (skip end, caesura) or the end of the song.
struct RouteSpan
{
    enum End : uint8_t { Jump, Hold, Stop };
    uint32_t from = 0;
    uint32_t to = 0;
    double startSeconds = 0; // route time at which `from` sounds
    bool beatAtFrom = false; // a beat on `from` sounds (the engine reports it)
    bool beatAtTo = false;   // a beat on `to` sounds before the hold or the end
    End end = Stop;
};

// The path the engine will play from an anchor, as far as it is known
// without the user: route time 0 sounds at anchorNs on the engine's clock.
struct Route
{
    int64_t anchorNs = 0;
    std::vector<RouteSpan> spans;
    bool complete = false; // ends in a hold or a stop; otherwise the engine extends it
};

} // namespace kivo::player
