#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class Interface;

namespace kivo::qt {

class BarListModel;

// Tempo scales may not overlap: the player applies overlapping scales both
// and warns of them at every load. Why a scale cannot lie from start to end
// (ticks, the end left out) in the player's current song: the other scale it
// meets, named by its In and Out as the tools show them (outBars: the song's
// Out positions); empty when it meets none. ownId: the scale being changed
// or moved, which may meet where it lay before.
QString TempoScaleOverlap(const Interface& player, const BarListModel& outBars, std::uint32_t start,
                          std::uint32_t end, std::optional<std::uint32_t> ownId);

} // namespace kivo::qt
