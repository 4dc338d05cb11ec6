#include "dragged_region_clamp.h"

#include <algorithm>

namespace kivo::qt {

DraggedRegion ClampDraggedRegion(int start, int end, bool adjustLeft, bool adjustRight, std::uint32_t songStart,
                                 std::uint32_t songLength)
{
    // 64-bit, so that neither the reported ticks nor their difference wrap.
    const std::int64_t first = songStart;
    const std::int64_t last = std::max<std::int64_t>(songLength, first);
    std::int64_t newStart = 0;
    std::int64_t newEnd = 0;
    if (!adjustLeft && !adjustRight) {
        const std::int64_t length =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(end) - start, 0, last - first);
        newStart = std::clamp<std::int64_t>(start, first, last - length);
        newEnd = newStart + length;
    } else if (adjustLeft && !adjustRight) {
        // The right edge stays; the left one stops at it.
        newEnd = std::clamp<std::int64_t>(end, first, last);
        newStart = std::clamp<std::int64_t>(start, first, newEnd);
    } else {
        // The left edge stays; the right one stops at it.
        newStart = std::clamp<std::int64_t>(start, first, last);
        newEnd = std::clamp<std::int64_t>(end, newStart, last);
    }
    return {static_cast<std::uint32_t>(newStart), static_cast<std::uint32_t>(newEnd)};
}

} // namespace kivo::qt
