#pragma once

#include <cstddef>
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

enum class Label : std::uint8_t { Unchanged, Shown, Hidden };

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

// The same over count lines, the i-th given by lineAt(i): the ruler's own
// lines need no list of their geometry made at every zoom step.
template <typename GeometryAt>
void ResolveCollisionsOf(std::size_t count, GeometryAt&& lineAt, int labelGap, bool scaleAtLeastOne,
                         std::vector<LineDecision>& decisions)
{
    decisions.assign(count, LineDecision{});
    std::vector<std::size_t> pendingBeats;
    bool groupHidden = false;
    bool haveLastShown = false;
    std::size_t lastShown = 0;

    auto show = [&](std::size_t i) {
        decisions[i].visible = true;
        decisions[i].label = Label::Shown;
    };
    // Whether it hid a beat label.
    auto hide = [&](std::size_t i, const LineGeometry& hidden) {
        if (hidden.isBar && !hidden.isPickup) {
            decisions[i].visible = false;
            return false;
        }
        // The pick-up's line stands for its first beat.
        decisions[i].label = Label::Hidden;
        decisions[i].visible = scaleAtLeastOne;
        return !hidden.isBar;
    };

    LineGeometry last;
    for (std::size_t i = 0; i < count; ++i) {
        const LineGeometry line = lineAt(i);
        if (line.isBar) {
            for (std::size_t beat : pendingBeats)
                decisions[beat].label = groupHidden ? Label::Hidden : Label::Shown;
            pendingBeats.clear();
            groupHidden = false;
        } else {
            pendingBeats.push_back(i);
        }

        bool hidBeatLabel = false;
        if (!haveLastShown) {
            show(i);
            haveLastShown = true;
            lastShown = i;
            last = line;
        } else {
            // A label's width holds a pixel of room after it: a label that
            // ends just before the next line leaves it and its label clear.
            const bool twoBars = last.isBar && line.isBar && !last.isPickup;
            const int reach = last.rightEdge + (twoBars ? labelGap : 0);
            const bool collides = reach >= line.x;
            const bool isLastLine = i + 1 == count;
            const bool wins = line.isBar && (!last.isBar || last.isPickup);
            if (!collides) {
                show(i);
                lastShown = i;
                last = line;
            } else if (isLastLine || wins) {
                show(i);
                hidBeatLabel = hide(lastShown, last);
                lastShown = i;
                last = line;
            } else {
                hidBeatLabel = hide(i, line);
            }
        }
        if (hidBeatLabel)
            groupHidden = true;
    }
}


} // namespace ruler
} // namespace kivo::qt
