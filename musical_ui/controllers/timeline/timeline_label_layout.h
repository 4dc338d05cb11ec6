#pragma once

#include <vector>

namespace kivo::qt::timeline {

// One label of a row as laid out in view pixels.
struct LabelSpan
{
    int x = 0;
    int width = 0;
};

// Whether each label of a row but the last may show its text: it may when it
// ends more than 10 pixels before the next label starts. The last label keeps
// whatever it shows, so the result has one entry fewer than the row (none
// for fewer than two labels).
std::vector<bool> LabelsShown(const std::vector<LabelSpan>& row);

// Where a label of a row of markers goes: its lane (0 on the row, 1 just
// below it) and whether it shows its text.
struct LabelPlace
{
    int lane = 0;
    bool shown = true;

    bool operator==(const LabelPlace& other) const { return lane == other.lane && shown == other.shown; }
};

// Markers the user set close together, even on one tick, each keep a
// readable label: one that would run into the label before it on the row
// goes to the lane below when that lane is clear there. Where both lanes
// are crowded the labels take turns, and within each lane a label that
// runs into the next one of its lane hides its text as on a row of its own;
// the last label of a lane shows it.
std::vector<LabelPlace> StackLabels(const std::vector<LabelSpan>& row);

} // namespace kivo::qt::timeline
