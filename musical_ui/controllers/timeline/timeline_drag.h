#pragma once

#include <cstdint>

namespace kivo::qt {
class BarsBeatsEventSequence;
}

namespace kivo::qt::timeline {

// An event's place on the timeline, in ticks.
struct EventSpan
{
    std::uint32_t start = 0;
    std::uint32_t length = 0; // 0 for a point event
};

// Where a drag on the timeline puts an event, in ticks. The view reports
// the dragged item's edges in whole base pixels; the event moves by the
// distance its item moved, and the dragged edge lands on the nearest bar or
// beat of the song. A whole drag keeps the length exactly; an edge drag
// keeps the other edge where it is and stops a beat short of it. Bars and
// beats at or beyond the song's length are not landed on, but a right edge
// may end on the song's last tick. Without bars and beats the event moves
// by the ticks of the drag.
EventSpan DraggedEventSpan(const EventSpan& event, int baseStart, int baseEnd, bool adjustLeft, bool adjustRight,
                           std::uint32_t songLength, const BarsBeatsEventSequence* barsBeats);

} // namespace kivo::qt::timeline
