/*
 * Decides which labels of a timeline row have room for their text.
 */
#include "timeline_label_layout.h"

namespace kivo::qt::timeline {

namespace {
constexpr int kLabelGap = 10;
}

std::vector<bool> LabelsShown(const std::vector<LabelSpan>& row)
{
    std::vector<bool> shown;
    if (row.size() < 2)
        return shown;
    shown.reserve(row.size() - 1);
    // Label 0-40 needs its neighbour at 51; at 50 it is hidden.
    for (std::size_t i = 0; i + 1 < row.size(); ++i)
        shown.push_back(row[i].x + row[i].width + kLabelGap < row[i + 1].x);
    return shown;
}

} // namespace kivo::qt::timeline
