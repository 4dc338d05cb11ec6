/*
 * Edits the change log of a show in memory, with undo and redo. An event edit resets the edited
 * codes, refuses a read-only log, changes a copy of the stored event, checks it, puts it in the
 * log of the selected song and records before and after snapshots. Undo and Redo move groups of
 * these records between two stacks and replay them on the log of the song they name. Events are
 * found by code and id, so the constructor first makes those pairs unique. A song must be selected
 * before its events are edited.
 */
#include "kivo_core/editor.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>

namespace CL {

namespace {

const char kReadOnlyText[] =
    "This change log was made by a newer version of the application. It can be played, but not edited.";

std::string DisplayName(int code)
{
    switch (code) {
    case codes::kVamp: return "vamp";
    case codes::kRepeat: return "repeat";
    case codes::kCut: return "cut";
    case codes::kTranspose: return "transposition";
    case codes::kTempoScale: return "tempo scale";
    case codes::kMarker: return "marker";
    case codes::kClick: return "click change";
    case codes::kSkip: return "skip";
    case codes::kCaesura: return "caesura";
    case codes::kSfx: return "sound effect";
    case codes::kAmbientSfx: return "ambient sound effect";
    case codes::kOsc: return "OSC cue";
    default: return "event";
    }
}

// History needs a frozen copy, because the event in the log is later overwritten in place or
// removed.
std::shared_ptr<const cmn::KivoEvent> Snapshot(const cmn::KivoEvent& event)
{
    return std::shared_ptr<const cmn::KivoEvent>(CopyKivoEvent(event));
}

// Index of the last record at or before the tick; records are in tick order.
const TL::BarsBeats* FloorRecord(const TL::TimelineSequence<TL::BarsBeats>& records, std::uint32_t tick)
{
    // The search finds the first record after the tick, so the one before it is the floor. With
    // records at 0, 480 and 960, tick 480 finds 960 and returns 480. A tick before the first
    // record gives null.
    const auto& list = records.Records();
    auto after = std::upper_bound(list.begin(), list.end(), tick,
                                  [](std::uint32_t t, const TL::BarsBeats& record) { return t < record.tick; });
    if (after == list.begin())
        return nullptr;
    return &*(after - 1);
}

// Whether both events take effect in one product: a version target of 1 or
// 2 keeps an event to one of the two.
bool MeetInOneProduct(std::uint8_t a, std::uint8_t b)
{
    // The first half asks whether both reach product 1, the second whether both reach product 2.
    // Targets 1 and 2 fail both halves; 0 and 2 pass the second.
    return (a != 2 && b != 2) || (a != 1 && b != 1);
}

} // namespace

Editor::Editor() = default;

Editor::Editor(ChangeLogData data, bool readOnly) : data_(std::move(data)), readOnly_(readOnly)
{
    // Every event must be findable by code and id: give events without an
    // id, or with one already taken in their song, a fresh one.
    for (auto& [number, log] : data_.songs) {
        log.SetSongNumber(number);
        std::set<std::pair<int, std::uint32_t>> seen;
        bool changed = false;
        for (const cmn::KivoEvent* event : log.GetAllEvents()) {
            auto* own = const_cast<cmn::KivoEvent*>(event);
            // The first event with a pair keeps its id and later ones get a free one. Of two
            // events with the same code and id 5, the first stays at 5 and the second is
            // renumbered; the new pair joins the set so that later events are compared with it
            // too.
            if (own->EventId() == 0 || !seen.insert({own->code(), own->EventId()}).second) {
                own->SetEventId(log.FreeEventId());
                seen.insert({own->code(), own->EventId()});
                changed = true;
            }
        }
        // The ids were changed behind the log's back, so its index must be rebuilt before lookups
        // by id.
        if (changed)
            log.Reindex();
    }
}

Editor::Editor(ChangeLogFile::Loaded loaded) : Editor(std::move(loaded.data), loaded.readOnly) {}

void Editor::SetSongFrame(const std::string& songNumber, SongFrame frame)
{
    frames_[songNumber] = std::move(frame);
}

const Editor::SongFrame* Editor::GetSongFrame(const std::string& songNumber) const
{
    const auto found = frames_.find(songNumber);
    return found == frames_.end() ? nullptr : &found->second;
}

void Editor::SelectSongLogForEditing(const std::string& songNumber)
{
    selectedSong_ = songNumber;
}

const SongLog* Editor::GetSongLog(const std::string& songNumber) const
{
    const auto found = data_.songs.find(songNumber);
    return found == data_.songs.end() ? nullptr : &found->second;
}

const SongLog& Editor::GetSelectedSongLog() const
{
    // A song without edits may have no entry in the map; reading it yields a shared empty log
    // instead of creating one.
    static const SongLog kEmpty;
    if (selectedSong_.empty())
        throw EditorError("No song is selected for editing.");
    const SongLog* log = GetSongLog(selectedSong_);
    return log ? *log : kEmpty;
}

std::optional<std::uint8_t> Editor::GetAttacca(const std::string& songNumber) const
{
    const SongLog* log = GetSongLog(songNumber);
    return log ? log->GetAttacca() : std::nullopt;
}

void Editor::SetAttacca(const std::string& songNumber, std::uint8_t state)
{
    RefuseIfReadOnly();
    if (state > 2)
        throw EditorError("The playback state of a song must be play on, continue or skip.");
    // Creates the log if the song has none. No history item is recorded, so Undo does not bring
    // the old state back.
    LogFor(songNumber).SetAttacca(state);
}

void Editor::RefuseIfReadOnly() const
{
    if (readOnly_)
        throw EditorError(kReadOnlyText);
}

SongLog& Editor::LogFor(const std::string& songNumber)
{
    auto found = data_.songs.find(songNumber);
    if (found == data_.songs.end())
        found = data_.songs.emplace(songNumber, SongLog(songNumber)).first;
    return found->second;
}

SongLog& Editor::SelectedLog()
{
    if (selectedSong_.empty())
        throw EditorError("No song is selected for editing.");
    return LogFor(selectedSong_);
}

// The key only supplies code and id; its other values may be outdated, and the stored event is the
// one returned for change.
cmn::KivoEvent& Editor::FindOwnEvent(SongLog& log, const cmn::KivoEvent& key)
{
    cmn::KivoEvent* own = log.FindMutable(key.code(), key.EventId());
    if (!own)
        throw EditorError("The " + DisplayName(key.code()) + " could not be found in song " + log.SongNumber() +
                          ". It may have been deleted.");
    return *own;
}

void Editor::CheckEvent(const cmn::KivoEvent& event) const
{
    const std::string name = DisplayName(event.code());
    if (!codes::IsKnownEventCode(event.code()))
        throw EditorError("This kind of event cannot be edited.");
    if (event.IsPairedEvent() && event.end() < event.start())
        throw EditorError("The end of the " + name + " is before its start.");
    // Without a frame the bounds are unknown and go unchecked. Both limits are inclusive: with a
    // start tick of 0 and a length of 1000, an event from 0 to 1000 passes.
    if (const SongFrame* frame = GetSongFrame(selectedSong_)) {
        if (event.start() < frame->startTick)
            throw EditorError("The " + name + " starts before the beginning of the song.");
        if (event.start() > frame->length || event.end() > frame->length)
            throw EditorError("The " + name + " reaches past the end of the song.");
    }
    const std::string most = std::to_string(ChangeLogFile::kMaxCount);
    switch (event.code()) {
    case codes::kRepeat:
        if (event.int_value() < 1)
            throw EditorError("A repeat must play at least once.");
        if (event.int_value() > ChangeLogFile::kMaxCount)
            throw EditorError("A repeat can play at most " + most + " times.");
        break;
    case codes::kClick:
        if (event.int_value() < 1)
            throw EditorError("A click change needs at least one click.");
        if (event.int_value() > ChangeLogFile::kMaxCount)
            throw EditorError("A click change can have at most " + most + " clicks.");
        break;
    case codes::kVamp:
        if (event.int_value() < 0)
            throw EditorError("A vamp count cannot be negative.");
        if (event.int_value() > ChangeLogFile::kMaxCount)
            throw EditorError("A vamp can play at most " + most + " times.");
        break;
    case codes::kTranspose:
        if (event.int_value() < -ChangeLogFile::kMaxHalfSteps || event.int_value() > ChangeLogFile::kMaxHalfSteps)
            throw EditorError("A transposition can move at most " + std::to_string(ChangeLogFile::kMaxHalfSteps) +
                              " half steps either way.");
        break;
    case codes::kTempoScale:
        if (!std::isfinite(event.float_value()) || !(event.float_value() > 0.0f))
            throw EditorError("A tempo scale must be above 0%.");
        break;
    default:
        break;
    }
    const std::string taken = PlaceConflict(event);
    if (!taken.empty())
        throw EditorError(taken);
}

// Returns the reason an event may not stand where it is, or an empty text. Only caesuras are
// limited; the check compares start ticks and version targets.
std::string Editor::PlaceConflict(const cmn::KivoEvent& event) const
{
    const SongLog* log = event.code() == codes::kCaesura ? GetSongLog(selectedSong_) : nullptr;
    if (!log)
        return {};
    // For an edit this is the stored event before the change; for a new event it is null, because
    // AddEvent has already chosen a free id.
    const cmn::KivoEvent* own = log->Find(event.code(), event.EventId());
    // Logs written before this rule may hold two on one spot.
    if (own && own->start() == event.start())
        return {};
    for (const cmn::KivoEvent* other : log->GetCaesuras()) {
        if (other != own && other->start() == event.start()
            && MeetInOneProduct(other->VersionTarget(), event.VersionTarget()))
            return "There is already a caesura at this position.";
    }
    return {};
}

// A new edit clears the redo stack, because its items would otherwise be replayed on a log they
// were not recorded against. Each edit becomes a group of one item.
void Editor::Record(HistoryItem item)
{
    const int code = item.Code();
    undo_.push_back({std::move(item)});
    redo_.clear();
    lastEditedCodes_ = std::vector<int>{code};
}

void Editor::AddEvent(const cmn::KivoEvent& event)
{
    lastEditedCodes_.reset();
    RefuseIfReadOnly();
    SongLog& log = SelectedLog();
    auto copy = CopyKivoEvent(event);
    // An event that is not paired has no length. Setting its end before the check keeps a leftover
    // end past the song from being refused.
    if (!copy->IsPairedEvent())
        copy->end(copy->start());
    // Id 0 asks for a fresh id, and a taken one is replaced rather than refused. The history item
    // receives the final id, which Undo and Redo need to find the event.
    if (copy->EventId() == 0 || log.Find(copy->code(), copy->EventId()))
        copy->SetEventId(log.FreeEventId());
    CheckEvent(*copy);
    log.Add(*copy);
    Record(HistoryItem(HistoryItem::Action::Added, log.SongNumber(), nullptr, std::move(copy)));
}

void Editor::DeleteEvent(const cmn::KivoEvent& event)
{
    lastEditedCodes_.reset();
    RefuseIfReadOnly();
    SongLog& log = SelectedLog();
    const cmn::KivoEvent& own = FindOwnEvent(log, event);
    auto before = Snapshot(own);
    log.Remove(before->code(), before->EventId());
    Record(HistoryItem(HistoryItem::Action::Deleted, log.SongNumber(), std::move(before), nullptr));
}

// Final step of the EditEvent methods, which reset the edited codes and refuse read-only logs
// before they call it. They pass a changed copy, so a failed check leaves the stored event as it
// was.
void Editor::ChangeEvent(const cmn::KivoEvent& key, const cmn::KivoEvent& changed)
{
    SongLog& log = SelectedLog();
    cmn::KivoEvent& own = FindOwnEvent(log, key);
    CheckEvent(changed);
    // An edit that changes nothing adds no undo step and keeps the redo stack, yet still reports
    // its code.
    if (changed == own) {
        lastEditedCodes_ = std::vector<int>{own.code()};
        return;
    }
    auto before = Snapshot(own);
    own = changed;
    log.Reindex();
    Record(HistoryItem(HistoryItem::Action::Changed, log.SongNumber(), std::move(before), Snapshot(own)));
}

void Editor::EditEventStartEndValues(const cmn::KivoEvent& event, std::uint32_t start, std::uint32_t end,
                                     bool adjustLeft, bool adjustRight)
{
    lastEditedCodes_.reset();
    RefuseIfReadOnly();
    cmn::KivoEvent changed = FindOwnEvent(SelectedLog(), event);
    // With both flags or neither, both ends move. For a paired event from 100 to 200 and the
    // values 150 and 300, left alone gives 150 to 200, right alone 100 to 300, otherwise 150 to
    // 300.
    if (adjustLeft && !adjustRight) {
        changed.start(start);
    } else if (adjustRight && !adjustLeft) {
        changed.end(end);
    } else {
        changed.start(start);
        changed.end(end);
    }
    // An event that is not paired follows its start, so moving only its right side ends in no
    // change if start and end were equal.
    if (!changed.IsPairedEvent())
        changed.end(changed.start());
    ChangeEvent(event, changed);
}

void Editor::EditEventStringValue(const cmn::KivoEvent& event, const std::string& value)
{
    lastEditedCodes_.reset();
    RefuseIfReadOnly();
    cmn::KivoEvent changed = FindOwnEvent(SelectedLog(), event);
    changed.SetValue(value);
    ChangeEvent(event, changed);
}

void Editor::EditEventIntValue(const cmn::KivoEvent& event, int value)
{
    lastEditedCodes_.reset();
    RefuseIfReadOnly();
    cmn::KivoEvent changed = FindOwnEvent(SelectedLog(), event);
    changed.SetIntValue(value);
    // A click change carries its count as text too; both must be set together to stay equal.
    if (changed.code() == codes::kClick)
        changed.SetValue(std::to_string(value));
    ChangeEvent(event, changed);
}

void Editor::EditEventFloatValue(const cmn::KivoEvent& event, double value)
{
    lastEditedCodes_.reset();
    RefuseIfReadOnly();
    cmn::KivoEvent changed = FindOwnEvent(SelectedLog(), event);
    changed.SetFloatValue(static_cast<float>(value));
    ChangeEvent(event, changed);
}

void Editor::EditEventOscPropertyValues(const cmn::KivoEvent& event, const OscProperties& properties)
{
    lastEditedCodes_.reset();
    RefuseIfReadOnly();
    if (event.code() != codes::kOsc)
        throw EditorError("Only an OSC cue has an OSC message.");
    cmn::KivoEvent changed = FindOwnEvent(SelectedLog(), event);
    changed.SetOscProperties(properties);
    ChangeEvent(event, changed);
}

void Editor::EditEventSFXPropertyValues(const cmn::KivoEvent& event, const SfxProperties& properties)
{
    lastEditedCodes_.reset();
    RefuseIfReadOnly();
    if (event.code() != codes::kSfx && event.code() != codes::kAmbientSfx)
        throw EditorError("Only a sound-effect event has a sound effect.");
    cmn::KivoEvent changed = FindOwnEvent(SelectedLog(), event);
    changed.SetSfxProperties(properties);
    ChangeEvent(event, changed);
}

// Added items carry only an After event and deleted ones only a Before, so the action decides
// which pointer may be read.
void Editor::ApplyReverse(const HistoryItem& item)
{
    SongLog& log = LogFor(item.SongNumber());
    switch (item.GetAction()) {
    case HistoryItem::Action::Added:
        log.Remove(item.After()->code(), item.After()->EventId());
        break;
    case HistoryItem::Action::Deleted:
        log.Add(*item.Before());
        break;
    case HistoryItem::Action::Changed:
        // The EditEvent methods set neither code nor id, so either snapshot finds the event. If it
        // is not found, the item is skipped.
        if (cmn::KivoEvent* own = log.FindMutable(item.After()->code(), item.After()->EventId())) {
            *own = *item.Before();
            log.Reindex();
        }
        break;
    }
}

void Editor::ApplyForward(const HistoryItem& item)
{
    SongLog& log = LogFor(item.SongNumber());
    switch (item.GetAction()) {
    case HistoryItem::Action::Added:
        log.Add(*item.After());
        break;
    case HistoryItem::Action::Deleted:
        log.Remove(item.Before()->code(), item.Before()->EventId());
        break;
    case HistoryItem::Action::Changed:
        if (cmn::KivoEvent* own = log.FindMutable(item.Before()->code(), item.Before()->EventId())) {
            *own = *item.After();
            log.Reindex();
        }
        break;
    }
}

std::list<HistoryItem> Editor::Undo()
{
    if (!CanUndo())
        return {};
    std::list<HistoryItem> items = std::move(undo_.back());
    undo_.pop_back();
    // Later items may build on earlier ones, so a group is undone from its end and redone from its
    // start.
    for (auto item = items.rbegin(); item != items.rend(); ++item)
        ApplyReverse(*item);
    lastEditedCodes_ = GetAffectedCodes(items);
    redo_.push_back(items);
    return items;
}

std::list<HistoryItem> Editor::Redo()
{
    if (!CanRedo())
        return {};
    std::list<HistoryItem> items = std::move(redo_.back());
    redo_.pop_back();
    for (const HistoryItem& item : items)
        ApplyForward(item);
    lastEditedCodes_ = GetAffectedCodes(items);
    undo_.push_back(items);
    return items;
}

// Throws when the codes were reset and no event was edited since, as after UpdateNetworks or a
// refused edit.
std::vector<int> Editor::GetEditedCodes() const
{
    if (!lastEditedCodes_)
        throw EditorHistoryNoActionError("The last change-log operation changed no event.");
    return *lastEditedCodes_;
}

// The tick and code do not affect the suggestion. A song without a log starts at id 1, since 0
// stands for no id.
std::uint32_t Editor::GetSuggestedEventIdAtTick(std::uint32_t /*tick*/, int /*code*/) const
{
    const SongLog* log = GetSongLog(selectedSong_);
    return log ? log->FreeEventId() : 1;
}

std::map<std::uint32_t, const cmn::KivoEvent*> Editor::GetEventsByEventId() const
{
    std::map<std::uint32_t, const cmn::KivoEvent*> byId;
    if (const SongLog* log = GetSongLog(selectedSong_)) {
        for (const cmn::KivoEvent* event : log->GetAllEvents())
            byId.emplace(event->EventId(), event);
    }
    return byId;
}

std::uint32_t Editor::GetBarBeatFloorTick(const std::string& songNumber, std::uint32_t tick) const
{
    const SongFrame* frame = GetSongFrame(songNumber);
    if (!frame)
        return tick;
    const TL::BarsBeats* floor = FloorRecord(frame->barsBeats, tick);
    return floor ? floor->tick : tick;
}

// With records at 0, 480 and 960, tick 700 gives 480 and tick 480 gives 0. A result of 0 can also
// mean no frame, no earlier record or a floor at tick 0.
std::uint32_t Editor::GetLowerBarBeatTickOrZeroIfExact(const std::string& songNumber, std::uint32_t tick) const
{
    const SongFrame* frame = GetSongFrame(songNumber);
    if (!frame)
        return 0;
    const TL::BarsBeats* floor = FloorRecord(frame->barsBeats, tick);
    if (!floor || floor->tick == tick)
        return 0;
    return floor->tick;
}

const NetworkPath& Editor::GetNetwork(const std::string& networkId) const
{
    for (const NetworkPath& network : data_.networks) {
        if (network.NetworkId() == networkId)
            return network;
    }
    throw std::out_of_range("No network destination has the id \"" + networkId + "\".");
}

void Editor::UpdateNetworks(const NetworkPathVectorT& networks)
{
    lastEditedCodes_.reset();
    RefuseIfReadOnly();
    // Replaces the whole list, so destinations left out of the argument are dropped; Undo does not
    // restore them.
    data_.networks = networks;
}

void Editor::AddOutputPath(const OutputPath& path)
{
    RefuseIfReadOnly();
    // A path with a known id is replaced in place, keeping its position in the list; a new one
    // goes to the end.
    for (OutputPath& existing : data_.outputPaths) {
        if (existing.GetId() == path.GetId()) {
            existing = path;
            return;
        }
    }
    data_.outputPaths.push_back(path);
}

void Editor::RemoveOutputPath(const OutputPath& path)
{
    RefuseIfReadOnly();
    // Paths match by id alone, and an unknown id removes nothing.
    auto& paths = data_.outputPaths;
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [&](const OutputPath& existing) { return existing.GetId() == path.GetId(); }),
                paths.end());
}

} // namespace CL
