#pragma once

#include "kivo_core/event_kinds.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CL {

// The change-log events of one song and its attacca state.
//
// The log owns its events; an event keeps its address while it lives, so a
// pointer handed out stays valid until that event is deleted (the Parts only
// rely on it until the next rebuild). The lists by kind are in tick order
// (start, then id) and are refreshed after every change.
class SongLog {
public:
    using EventList = std::vector<const cmn::KivoEvent*>;

    SongLog() = default;
    explicit SongLog(std::string songNumber);
    SongLog(const SongLog& other);
    SongLog& operator=(const SongLog& other);
    SongLog(SongLog&&) noexcept = default;
    SongLog& operator=(SongLog&&) noexcept = default;
    ~SongLog() = default;

    const std::string& SongNumber() const { return songNumber_; }
    void SetSongNumber(const std::string& songNumber) { songNumber_ = songNumber; }

    // 0 plays on, 1 continues into the next song, 2 is skipped; unset means
    // the show's default for the song.
    std::optional<std::uint8_t> GetAttacca() const { return attacca_; }
    void SetAttacca(std::optional<std::uint8_t> attacca) { attacca_ = attacca; }

    const EventList& GetFermatas() const { return ByCode(codes::kSkip); }
    const EventList& GetVamps() const { return ByCode(codes::kVamp); }
    const EventList& GetCuts() const { return ByCode(codes::kCut); }
    const EventList& GetRepeats() const { return ByCode(codes::kRepeat); }
    const EventList& GetCaesuras() const { return ByCode(codes::kCaesura); }
    // The caesuras the timeline draws: all of them (those for one product
    // only show their note in the tools).
    const EventList& GetDisplayCaesurasRef() const { return ByCode(codes::kCaesura); }
    const EventList& GetMarkers() const { return ByCode(codes::kMarker); }
    const EventList& GetTranspositions() const { return ByCode(codes::kTranspose); }
    const EventList& GetClicks() const { return ByCode(codes::kClick); }
    const EventList& GetTempoScales() const { return ByCode(codes::kTempoScale); }
    const EventList& GetOscs() const { return ByCode(codes::kOsc); }
    const EventList& GetSfxs() const { return ByCode(codes::kSfx); }
    const EventList& GetAmbientSfxs() const { return ByCode(codes::kAmbientSfx); }
    const EventList& ByCode(codes::EventCode code) const;

    // Every event in tick order (start, then code, then id).
    const EventList& GetAllEvents() const { return all_; }
    std::size_t Size() const { return events_.size(); }
    bool Empty() const { return events_.empty(); }

    const cmn::KivoEvent* Find(codes::EventCode code, std::uint32_t id) const;
    cmn::KivoEvent* FindMutable(codes::EventCode code, std::uint32_t id);
    // The largest event id in the log, 0 when empty.
    std::uint32_t MaxEventId() const;
    // An id no event of the log has: one above the largest, or the smallest
    // free one when the largest is the highest possible.
    std::uint32_t FreeEventId() const;

    // Takes a copy of the event (as the kind its code names); returns it.
    cmn::KivoEvent* Add(const cmn::KivoEvent& event);
    // Removes the event of that code and id; false when there is none.
    bool Remove(codes::EventCode code, std::uint32_t id);
    // Call after changing an event found with FindMutable.
    void Reindex();

    bool operator==(const SongLog& other) const;
    bool operator!=(const SongLog& other) const { return !(*this == other); }

private:
    std::string songNumber_;
    std::optional<std::uint8_t> attacca_;
    std::vector<std::unique_ptr<cmn::KivoEvent>> events_;
    std::map<codes::EventCode, EventList> byCode_;
    EventList all_;
};

} // namespace CL
