/*
 * Lists the bars and beats where a range of the current song can end, and words an end tick as
 * "bar.beat".
 */
#include "out_positions.h"

#include "bar_list_model.h"

#include "kivo_player_core/interface.h"

namespace kivo::qt {

BarListModel* NewOutBarList(const Interface& player, std::uint32_t firstTick, QObject* parent)
{
    const std::string song = player.GetCurrentSongNumber();
    const auto sequence = player.GetBarsBeats(song, false);
    return new BarListModel(parent, &sequence, firstTick, player.GetSongLength(song));
}

QString OutPositionText(const Interface& player, const BarListModel& outBars, std::uint32_t endTick)
{
    // At or past the list's end tick, an end bar "33" gives "33.1".
    if (!outBars.EndBar().empty() && endTick >= outBars.EndTick())
        return QString::fromStdString(outBars.EndBar()) + QStringLiteral(".1");
    return QString::fromStdString(player.GetBarString(endTick));
}

} // namespace kivo::qt
