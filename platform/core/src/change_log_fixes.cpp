/*
 * Compares a change log with the songs of a show and returns a list of readable problems, leaving
 * the log itself untouched. FixesNeeded pairs each song log with its song by number; a log without
 * a song yields at most one entry, and the others go to CheckEvents, which appends to the same
 * list. One event can add several entries.
 */
#include "kivo_core/change_log_fixes.h"

#include "kivo_core/event_codes.h"

#include <algorithm>
#include <set>
#include <utility>

namespace CL {

namespace {

std::string EventText(const std::string& song, const cmn::KivoEvent& event, const std::string& what)
{
    return "Song " + song + ": " + codes::EditName(event.code()) + " " + std::to_string(event.EventId()) + " " + what;
}

void CheckEvents(const std::string& number, const SongLog& log, std::uint32_t length, std::vector<ChangeLogFix>& fixes)
{
    using Kind = ChangeLogFix::Kind;
    // Events with id 0 never enter this set, so two of them count as missing ids, not as
    // duplicates. The first holder of a pair passes; only later ones are reported.
    std::set<std::pair<int, std::uint32_t>> seen;
    for (const cmn::KivoEvent* event : log.GetAllEvents()) {
        // The editor finds events by code and id, so each pair must be unique.
        if (event->EventId() == 0)
            fixes.push_back({Kind::MissingId, number, EventText(number, *event, "has no id; it is given a new one.")});
        else if (!seen.insert({event->code(), event->EventId()}).second)
            fixes.push_back({Kind::DuplicateId, number,
                             EventText(number, *event, "has the id of another " + codes::EditName(event->code())
                                                           + " of the song; it is given a new one.")});

        // Working on copies lets the checks below see the swapped order. With a length of 500, a
        // paired event from 900 to 300 becomes 300 to 900 and is reported twice: EndBeforeStart,
        // then EndPastEnd, not StartPastEnd.
        std::uint32_t start = event->start();
        std::uint32_t end = event->end();
        if (codes::IsPairedCode(event->code()) && end < start) {
            std::swap(start, end);
            fixes.push_back({Kind::EndBeforeStart, number,
                             EventText(number, *event, "ended before it started; its start and end were swapped.")});
        }
        const std::string songEnd = "the song ends at tick " + std::to_string(length);
        // A start or end exactly at the song's length passes.
        if (start > length)
            fixes.push_back({Kind::StartPastEnd, number,
                             EventText(number, *event, "starts at tick " + std::to_string(start) + ", past the end of "
                                                           + "the song (" + songEnd + "); it is not played.")});
        else if (end > length)
            fixes.push_back({Kind::EndPastEnd, number,
                             EventText(number, *event, "ends at tick " + std::to_string(end) + ", past the end of the "
                                                           + "song (" + songEnd + "); it ends there.")});
    }
}

} // namespace

std::vector<ChangeLogFix> FixesNeeded(const ChangeLogData& data, const std::vector<SongBounds>& songs)
{
    std::vector<ChangeLogFix> fixes;
    for (const auto& [number, log] : data.songs) {
        const auto song = std::find_if(songs.begin(), songs.end(),
                                       [&number = number](const SongBounds& s) { return s.number == number; });
        if (song == songs.end()) {
            // An empty log without an attacca state has nothing to lose, so it is skipped
            // silently.
            if (!log.Empty() || log.GetAttacca())
                fixes.push_back({ChangeLogFix::Kind::UnknownSong, number,
                                 "Song " + number + ": the show has no such song; its " + std::to_string(log.Size())
                                     + " edits are not played."});
            continue;
        }
        CheckEvents(number, log, song->length, fixes);
    }
    return fixes;
}

} // namespace CL
