#pragma once

#include <cstdint>
#include <optional>

namespace kivo::qt::timeline {

// Where the view must start (in base pixels) so that a playhead at the tick
// is seen, or nothing when the tick already lies within the view's first and
// last tick (both ends included; signed comparisons).
std::optional<int> FollowViewStart(std::int32_t tick, std::int32_t viewStartTick, std::int32_t viewEndTick);

} // namespace kivo::qt::timeline
