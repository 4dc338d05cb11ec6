#pragma once

#include <QString>

#include <cstdint>

class Interface;
class QObject;

namespace kivo::qt {

class BarListModel;

// The Out positions of the player's current song: the meter's bars and beats
// from firstTick, and its end as the bar after the last, so that a range can
// cover the last bar.
BarListModel* NewOutBarList(const Interface& player, std::uint32_t firstTick, QObject* parent);

// An end as the Out positions name it, "bar.beat": the song's end as the bar
// after the last, any other tick as the player's bar and beat at it.
QString OutPositionText(const Interface& player, const BarListModel& outBars, std::uint32_t endTick);

} // namespace kivo::qt
