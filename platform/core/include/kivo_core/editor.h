#pragma once

#include "kivo_core/change_log_data.h"
#include "kivo_core/change_log_file.h"
#include "kivo_core/errors.h"
#include "kivo_core/history_item.h"
#include "kivo_core/timeline.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace CL {

// The change-log editor: the per-song logs of one change log, the edits the
// edit page makes on them with undo and redo, and the data the player reads.
//
// Event edits act on the song selected with SelectSongLogForEditing. The
// event passed to an edit is only a key: the editor finds its own event by
// code and id, so a stale copy still reaches the event after it was moved.
// Refused edits throw EditorError with a text for the user and change
// nothing: any edit of a read-only log, an unknown event, an end before the
// start, a range outside the song (when its frame is known), a repeat or
// click count below 1, a negative vamp count, a tempo scale that is not
// above 0, a caesura where another one stops the song already. The end
// given for a point event (caesura, marker, OSC, sound effect) is ignored:
// it stays at its start.
//
// Not thread-safe: the GUI thread edits; the player copies what it plays
// (GetChangeLog) under its own lock.
class Editor {
public:
    // Where a song lies, so edits can be kept inside it: edits may use ticks
    // from startTick to length; bars and beats serve the bar/beat lookups.
    struct SongFrame {
        std::uint32_t startTick = 0;
        std::uint32_t length = 0;
        TL::TimelineSequence<TL::BarsBeats> barsBeats;
    };

    Editor();
    explicit Editor(ChangeLogData data, bool readOnly = false);
    explicit Editor(ChangeLogFile::Loaded loaded);

    // --- state
    bool ChangelogIsReadOnly() const { return readOnly_; }
    cmn::KIVOVersion GetVersion() const { return data_.version; }
    void SetVersion(const cmn::KIVOVersion& version) { data_.version = version; }
    std::uint32_t GetModificationTime() const { return data_.modificationTime; }
    void SetModificationTime(std::uint32_t seconds) { data_.modificationTime = seconds; }
    const ChangeLogData& GetChangeLog() const { return data_; }

    // --- songs
    void SetSongFrame(const std::string& songNumber, SongFrame frame);
    const SongFrame* GetSongFrame(const std::string& songNumber) const;
    // Later edits apply to this song's log (made empty when it has none).
    void SelectSongLogForEditing(const std::string& songNumber);
    const std::string& GetSelectedSongNumber() const { return selectedSong_; }
    // The song's log, or null when the change log has none for it.
    const SongLog* GetSongLog(const std::string& songNumber) const;
    // The selected song's log; throws EditorError when none is selected.
    const SongLog& GetSelectedSongLog() const;
    // Unset when the log keeps none (the show's default applies).
    std::optional<std::uint8_t> GetAttacca(const std::string& songNumber) const;
    void SetAttacca(const std::string& songNumber, std::uint8_t state);

    // --- event edits (selected song)
    void AddEvent(const cmn::KivoEvent& event);
    void DeleteEvent(const cmn::KivoEvent& event);
    // adjustLeft alone changes only the start, adjustRight alone only the
    // end; otherwise both.
    void EditEventStartEndValues(const cmn::KivoEvent& event, std::uint32_t start, std::uint32_t end,
                                 bool adjustLeft = false, bool adjustRight = false);
    void EditEventStringValue(const cmn::KivoEvent& event, const std::string& value);
    void EditEventIntValue(const cmn::KivoEvent& event, int value);
    void EditEventFloatValue(const cmn::KivoEvent& event, double value);
    void EditEventOscPropertyValues(const cmn::KivoEvent& event, const OscProperties& properties);
    void EditEventSFXPropertyValues(const cmn::KivoEvent& event, const SfxProperties& properties);

    // --- history
    bool CanUndo() const { return !readOnly_ && !undo_.empty(); }
    bool CanRedo() const { return !readOnly_ && !redo_.empty(); }
    // Each returns the items of the action undone or redone; empty when
    // there was none.
    std::list<HistoryItem> Undo();
    std::list<HistoryItem> Redo();
    // The codes the last operation changed, ascending; throws
    // EditorHistoryNoActionError when it changed no event.
    std::vector<int> GetEditedCodes() const;

    // --- lookups (selected song)
    // Why the event cannot go where it starts, for the user; empty when it
    // can. One spot takes one caesura: a second there stops the song twice.
    // An event left at its own start keeps its place.
    std::string PlaceConflict(const cmn::KivoEvent& event) const;
    // An id no event of the selected song has (one above the largest).
    std::uint32_t GetSuggestedEventIdAtTick(std::uint32_t tick, int code) const;
    std::map<std::uint32_t, const cmn::KivoEvent*> GetEventsByEventId() const;

    // --- bars and beats of a song (from its frame)
    // The tick of the bar or beat at or before the tick; the tick itself
    // when the song has no bars and beats.
    std::uint32_t GetBarBeatFloorTick(const std::string& songNumber, std::uint32_t tick) const;
    // 0 when the tick lies exactly on a bar or beat (or before the first),
    // else the tick of the bar or beat before it.
    std::uint32_t GetLowerBarBeatTickOrZeroIfExact(const std::string& songNumber, std::uint32_t tick) const;

    // --- networks and output paths (not part of the undo history)
    const NetworkPathVectorT& GetNetworks() const { return data_.networks; }
    // Throws std::out_of_range for an unknown id.
    const NetworkPath& GetNetwork(const std::string& networkId) const;
    void UpdateNetworks(const NetworkPathVectorT& networks);
    const std::vector<OutputPath>& GetOutputPaths() const { return data_.outputPaths; }
    // Adds the path or replaces the one with its id.
    void AddOutputPath(const OutputPath& path);
    void RemoveOutputPath(const OutputPath& path);

private:
    void RefuseIfReadOnly() const;
    SongLog& SelectedLog();
    cmn::KivoEvent& FindOwnEvent(SongLog& log, const cmn::KivoEvent& key);
    void CheckEvent(const cmn::KivoEvent& event) const;
    void ChangeEvent(const cmn::KivoEvent& key, const cmn::KivoEvent& changed);
    void Record(HistoryItem item);
    void ApplyReverse(const HistoryItem& item);
    void ApplyForward(const HistoryItem& item);
    SongLog& LogFor(const std::string& songNumber);

    ChangeLogData data_;
    bool readOnly_ = false;
    std::string selectedSong_;
    std::map<std::string, SongFrame, kit::NumericStringCompare> frames_;
    std::vector<std::list<HistoryItem>> undo_;
    std::vector<std::list<HistoryItem>> redo_;
    std::optional<std::vector<int>> lastEditedCodes_;
};

} // namespace CL
