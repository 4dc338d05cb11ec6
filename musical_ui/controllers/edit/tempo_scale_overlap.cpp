/*
 * Checks a range against the current song's tempo scales and words a message for the first other
 * one it meets.
 */
#include "tempo_scale_overlap.h"

#include "out_positions.h"

#include "kivo_core/song_log.h"
#include "kivo_player_core/interface.h"

namespace kivo::qt {

QString TempoScaleOverlap(const Interface& player, const BarListModel& outBars, std::uint32_t start,
                          std::uint32_t end, std::optional<std::uint32_t> ownId)
{
    // Kept in a local so that it outlives the loop over its events.
    const CL::SongLog log = player.GetSongLog();
    for (const cmn::KivoEvent* other : log.GetTempoScales()) {
        if (ownId && other->EventId() == *ownId)
            continue;
        // Touching is allowed: beside a scale from 960 to 1920, a start of 1920 passes and 1919
        // does not.
        if (start < other->end() && other->start() < end)
            return QStringLiteral("Overlaps the tempo scale %1 to %2; scales cannot overlap.")
                .arg(QString::fromStdString(player.GetBarString(other->start())),
                     OutPositionText(player, outBars, other->end()));
    }
    return {};
}

} // namespace kivo::qt
