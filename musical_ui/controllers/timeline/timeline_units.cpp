/*
 * Converts between ticks and base pixels by one factor; truncation loses the remainder, so tick 49
 * gives pixel 1, which converts back to tick 25.
 */
#include "timeline_units.h"

namespace kivo::qt::timeline {

int TickToBasePixel(double tick)
{
    return static_cast<int>(tick / kTicksPerBasePixel);
}

int BasePixelToTick(double basePixel)
{
    return static_cast<int>(basePixel * kTicksPerBasePixel);
}

int PlayheadBasePixel(std::int32_t tick)
{
    return static_cast<int>((static_cast<double>(tick) - kPlayheadLeadTicks) / kTicksPerBasePixel);
}

double StripBaseWidth(std::uint32_t endTick)
{
    return static_cast<double>(endTick) / kTicksPerBasePixel + kTrailingBasePixels;
}

} // namespace kivo::qt::timeline
