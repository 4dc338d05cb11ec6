#pragma once

#include "kivo_core/change_log_data.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CL {

// How long a song of the show is, for the change log's events.
struct SongBounds {
    std::string number;
    std::uint32_t length = 0;
};

// One change a player makes to a change log before it plays it.
struct ChangeLogFix {
    enum class Kind {
        UnknownSong,    // its events are not played
        MissingId,      // the event is given a free id
        DuplicateId,    // the later event of the pair is given a free id
        EndBeforeStart, // start and end are swapped
        StartPastEnd,   // the event is not played
        EndPastEnd,     // the event ends with the song
    };
    Kind kind;
    std::string song;
    // One line naming the song, the event and what is done, without a line end.
    std::string description;
};

// Every fix a player has to make to play `data` in a show of these songs, in
// song order and, within a song, in the log's tick order. Empty for a change
// log the editor could have written. The web service refuses a change log
// with any; the player makes them and says so.
std::vector<ChangeLogFix> FixesNeeded(const ChangeLogData& data, const std::vector<SongBounds>& songs);

} // namespace CL
