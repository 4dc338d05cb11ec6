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

} // namespace kivo::qt::timeline
