/*
 * Requests a scroll only outside the view: for ticks 100 to 200, 200 gives nothing, 201 its own
 * base pixel.
 */
#include "timeline_follow.h"

#include "timeline_units.h"

namespace kivo::qt::timeline {

std::optional<int> FollowViewStart(std::int32_t tick, std::int32_t viewStartTick, std::int32_t viewEndTick)
{
    if (tick >= viewStartTick && tick <= viewEndTick)
        return std::nullopt;
    return TickToBasePixel(static_cast<double>(tick));
}

} // namespace kivo::qt::timeline
