#pragma once

#include <cstdint>

// The timeline's geometry: one base pixel is 25 player ticks, and the view
// draws base pixels times its scale. Every conversion is done in double
// precision; where a result goes into an integer it is truncated toward zero.
namespace kivo::qt::timeline {

constexpr double kTicksPerBasePixel = 25.0;
// Room after the song's end so that the end line and its label stay visible.
constexpr double kTrailingBasePixels = 200.0;
// The playhead line is drawn this many ticks early, so that its 1-pixel line
// sits on the beat rather than just right of it.
constexpr double kPlayheadLeadTicks = 8.0;

// Ticks to base pixels, truncated.
int TickToBasePixel(double tick);
// Base pixels to ticks, truncated.
int BasePixelToTick(double basePixel);
// The playhead's base position for a playhead tick, truncated.
int PlayheadBasePixel(std::int32_t tick);
// The strip's width in base pixels for the song's last tick.
double StripBaseWidth(std::uint32_t endTick);

} // namespace kivo::qt::timeline
