/*
 * Decides which labels of a row, given from left to right, have room for their text: either
 * against the next neighbour, or after spreading them over two lanes.
 */
#include "timeline_label_layout.h"

#include <array>
#include <optional>

namespace kivo::qt::timeline {

namespace {

constexpr int kLabelGap = 10;
constexpr int kLanes = 2;

bool Clear(const LabelSpan& before, const LabelSpan& label)
{
    // Strict: a label at 0 and 40 wide clears one at 51, not one at 50.
    return before.x + before.width + kLabelGap < label.x;
}

} // namespace

std::vector<bool> LabelsShown(const std::vector<LabelSpan>& row)
{
    std::vector<bool> shown;
    // Also keeps size() - 1 from wrapping round on an empty row.
    if (row.size() < 2)
        return shown;
    shown.reserve(row.size() - 1);
    for (std::size_t i = 0; i + 1 < row.size(); ++i)
        shown.push_back(Clear(row[i], row[i + 1]));
    return shown;
}

std::vector<LabelPlace> StackLabels(const std::vector<LabelSpan>& row)
{
    std::vector<LabelPlace> places(row.size());
    // The label last placed in each lane.
    std::array<std::optional<std::size_t>, kLanes> last;
    for (std::size_t i = 0; i < row.size(); ++i) {
        int lane = -1;
        for (int candidate = 0; candidate < kLanes && lane < 0; ++candidate) {
            if (!last[candidate] || Clear(row[*last[candidate]], row[i]))
                lane = candidate;
        }
        if (lane < 0)
            lane = i > 0 ? (places[i - 1].lane + 1) % kLanes : 0;
        // A label's text is settled only when its lane gets a next one.
        if (last[lane])
            places[*last[lane]].shown = Clear(row[*last[lane]], row[i]);
        places[i].lane = lane;
        last[lane] = i;
    }
    return places;
}

} // namespace kivo::qt::timeline
