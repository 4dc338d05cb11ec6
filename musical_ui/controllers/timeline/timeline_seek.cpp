#include "timeline_seek.h"

#include "bars_beats_event_sequence.h"
#include "timeline_units.h"

#include <algorithm>

namespace kivo::qt::timeline {

std::uint32_t ClickSeekTick(int basePixel, std::uint32_t songLength, const BarsBeatsEventSequence* barsBeats)
{
    // A press left of the content's start counts as its start.
    const int clicked = std::max(0, BasePixelToTick(static_cast<double>(basePixel)));
    const std::uint32_t tick = std::min(static_cast<std::uint32_t>(clicked), songLength);
    return barsBeats ? barsBeats->NearestTick(tick) : 0;
}

} // namespace kivo::qt::timeline
