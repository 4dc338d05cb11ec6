#pragma once

#include <cstdint>

namespace kivo::qt {

struct DraggedRegion
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// Where an event region dragged on the timeline may go in its song, which
// runs from songStart to songLength (ticks). adjustLeft: the left edge alone
// was dragged; adjustRight: the right edge alone; neither: the region moved
// whole and keeps its length as far as the song allows. The result never
// ends before it starts, never leaves the song and is never negative.
DraggedRegion ClampDraggedRegion(int start, int end, bool adjustLeft, bool adjustRight, std::uint32_t songStart,
                                 std::uint32_t songLength);

} // namespace kivo::qt
