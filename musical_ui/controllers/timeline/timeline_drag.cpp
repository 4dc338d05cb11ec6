#include "timeline_drag.h"

#include "bars_beats_event_sequence.h"
#include "timeline_units.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace kivo::qt::timeline {

namespace {

// The tick of the bar or beat nearest to the tick among those from low to
// high (both included); a tie goes to the earlier.
std::optional<std::int64_t> NearestBeat(const BarsBeatsEventSequence* barsBeats, std::int64_t tick, std::int64_t low,
                                        std::int64_t high)
{
    std::optional<std::int64_t> nearest;
    if (!barsBeats)
        return nearest;
    for (const TL::BarsBeats& record : barsBeats->Records()) {
        const std::int64_t beat = record.GetTick();
        if (beat < low || beat > high)
            continue;
        if (!nearest || std::abs(beat - tick) < std::abs(*nearest - tick))
            nearest = beat;
    }
    return nearest;
}

// Where an edge at a tick, drawn from a base pixel, lies once its item
// has been dragged to another base pixel: moved by the ticks of the drag,
// so that the part of a pixel the drawing dropped is kept.
std::int64_t Moved(std::int64_t tick, int fromBase, int toBase)
{
    const std::int64_t distance = static_cast<std::int64_t>(toBase) - fromBase;
    return std::max<std::int64_t>(0, tick + BasePixelToTick(static_cast<double>(distance)));
}

EventSpan Span(std::int64_t start, std::int64_t end)
{
    return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(std::max(start, end) - start)};
}

} // namespace

EventSpan DraggedEventSpan(const EventSpan& event, int baseStart, int baseEnd, bool adjustLeft, bool adjustRight,
                           std::uint32_t songLength, const BarsBeatsEventSequence* barsBeats)
{
    const std::int64_t start = event.start;
    const std::int64_t length = event.length;
    const std::int64_t end = start + length;
    const std::int64_t songEnd = songLength;
    const int startBase = TickToBasePixel(static_cast<double>(start));
    const int endBase = startBase + TickToBasePixel(static_cast<double>(length));

    if (adjustLeft && !adjustRight) {
        const std::int64_t moved = std::min(Moved(start, startBase, baseStart), end);
        return Span(NearestBeat(barsBeats, moved, 0, end - 1).value_or(moved), end);
    }
    if (adjustRight && !adjustLeft) {
        const std::int64_t moved = std::max(Moved(end, endBase, baseEnd), start);
        std::optional<std::int64_t> snapped = NearestBeat(barsBeats, moved, start + 1, songEnd - 1);
        // The song's end is as good a place for a region to end as a beat.
        if (barsBeats && songEnd > start && (!snapped || songEnd - moved < std::abs(*snapped - moved)))
            snapped = songEnd;
        return Span(start, snapped.value_or(moved));
    }
    // A whole drag: the start lands on a beat from which the event still
    // fits in the song.
    const std::int64_t moved = Moved(start, startBase, baseStart);
    const std::int64_t latest = std::min(songEnd - 1, songEnd - length);
    const std::int64_t landed = NearestBeat(barsBeats, moved, 0, latest).value_or(moved);
    return Span(landed, landed + length);
}

} // namespace kivo::qt::timeline
