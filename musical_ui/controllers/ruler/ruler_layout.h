#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::qt {

class BarsBeatsEventSequence;

// The decisions of the bars-and-beats ruler, kept free of views so that
// they can be checked line by line.
namespace ruler {

// One line of the ruler in drawing order.
struct LineSpec
{
    std::string label;
    int basePosition = 0; // base pixels
    bool isBar = true;
    bool isEndBar = false;
    // The bar line of the beats before the first bar.
    bool isPickup = false;

    bool operator==(const LineSpec& other) const
    {
        return label == other.label && basePosition == other.basePosition && isBar == other.isBar
            && isEndBar == other.isEndBar && isPickup == other.isPickup;
    }
};

// For each bar its bar line then its beats, each only when it lies before
// the song's end, and the end line at the song length last.
std::vector<LineSpec> PlanLines(const BarsBeatsEventSequence* bars, std::uint32_t songLength,
                                double ticksPerPixel);

// The shaded regions in base pixels.
struct AudioRegions
{
    int fadeWidth = 0;
    int fadePosition = 0;
    int outWidth = 0;
    int outPosition = 0;
    int inWidth = 0;
    int inPosition = 0;

    bool operator==(const AudioRegions& other) const
    {
        return fadeWidth == other.fadeWidth && fadePosition == other.fadePosition && outWidth == other.outWidth
            && outPosition == other.outPosition && inWidth == other.inWidth && inPosition == other.inPosition;
    }
};

// Audio that runs on past the song's end is a fade region where fades are
// shown; audio that ends early leaves an out region up to the song's end
// (a negative width, drawing nothing, when it runs on and fades are off);
// the in region runs from 0 to the start tick.
AudioRegions PlanAudioRegions(std::uint32_t songLength, std::uint32_t audioEnd, std::uint32_t startTick,
                              bool audioFadeEnabled, double ticksPerPixel);

// A line's place as its view reports it, in view pixels.
struct LineGeometry
{
    bool isBar = true;
    int x = 0;
    int rightEdge = 0;
    bool isPickup = false;
};

enum class Label { Unchanged, Shown, Hidden };

struct LineDecision
{
    bool visible = true;
    Label label = Label::Unchanged;
};

// One pass over the lines in drawing order: a line that the last shown
// line's label would reach is hidden; bar lines keep the label gap between
// them as well. The end line, and a bar line after a shown beat or the
// pick-up's line, win over the line before them. A hidden bar line goes
// whole; a hidden beat or pick-up line loses its label, and its line too
// below scale 1.0. At the end of each bar its beat labels are all shown or
// all hidden; the pick-up's own label counts for no bar.
std::vector<LineDecision> ResolveCollisions(const std::vector<LineGeometry>& lines, int labelGap,
                                            bool scaleAtLeastOne);

} // namespace ruler
} // namespace kivo::qt
