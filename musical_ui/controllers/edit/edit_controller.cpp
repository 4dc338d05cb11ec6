/*
 * Turns requests from the panel, the lists, the edit bar and the tools into changes of the change
 * log, then brings player, lists and timeline back in step. Moves and value edits run through
 * TryEdit, which gathers the touched codes in pendingCodes_ until someone calls RefreshAfterEdit;
 * adding, deleting, undo and redo refresh by themselves. Refresh settles which codes count, has
 * the player load the log and lets Rebuild renew the matching parts. The current selection is kept
 * in the edit model, and its selection notification leads back here to bring the marker list and
 * edit buttons in line.
 */
#include "edit_controller.h"

#include "bar_list_model.h"
#include "checked_connect.h"
#include "edit_model.h"
#include "event_list_controller.h"
#include "marker_list_controller.h"
#include "marker_list_selection.h"
#include "out_positions.h"
#include "show_manager.h"
#include "song_list_controller.h"
#include "tempo_scale_overlap.h"
#include "timeline_controller.h"
#include "timeline_edit_controller.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/editor.h"
#include "kivo_core/errors.h"
#include "kivo_core/event_codes.h"
#include "kivo_core/history_item.h"
#include "kivo_player_core/interface.h"

#include <QMetaObject>
#include <QString>
#include <QVariant>

#include <algorithm>

namespace kivo::qt {

namespace {

// Milliseconds passed to the timeline's PauseViewFollow: adding, deleting and selecting use the
// longer pause, undo and redo the shorter.
constexpr int kEditFollowPauseMs = 250;
constexpr int kHistoryFollowPauseMs = 100;
// The edit panel's wait indicator for requests to the web service.
const char* const kWaitIndicatorName = "serviceWaitIndicator";

// ReportFailure appends the exception's text directly, so each prefix ends in a blank, as in "The
// change could not be undone: No change log is loaded."
const char* const kAddFailed = "The edit could not be made on this song. ";
const char* const kMoveFailed = "The edit could not be completed because: ";
const char* const kStartEndFailed = "A change to the start or end time could not be completed: ";
const char* const kValueFailed = "The edit could not be completed because: ";
const char* const kDeleteFailed = "The event could not be deleted: ";
const char* const kUndoFailed = "The change could not be undone: ";
const char* const kRedoFailed = "The change could not be redone: ";
const char* const kRefreshFailed = "The edit page could not be brought up to date: ";

// A null panel, an unknown property and a property that holds no object all give null, so the list
// controllers may be handed a null control.
QObject* ReadChild(QObject* panel, const char* property)
{
    return panel ? panel->property(property).value<QObject*>() : nullptr;
}

// Takes its codes from the name table, so a code without an entry there is left out of a full
// rebuild.
std::vector<int> EveryEventCode()
{
    std::vector<int> all;
    for (const auto& [code, name] : codes::editNameByKivoEventCode)
        all.push_back(code);
    return all;
}

} // namespace

EditController::EditController(QQmlEngine* engine, std::shared_ptr<kivo::ShowManager> showManager,
                               std::shared_ptr<EditModel> editModel, std::shared_ptr<Interface> player,
                               QObject* editPanel, TimelineController& timeline, const Permissions& permissions,
                               bool enableOsc)
    : QmlController(editPanel, engine)
    , permissions_(permissions)
    , showManager_(std::move(showManager))
    , player_(std::move(player))
    , editModel_(std::move(editModel))
    , timeline_(timeline)
    , enableOsc_(enableOsc)
{
    // CreateLists has to run first, since ConnectSignals takes the raw pointers of what it makes.
    // The edit permission is handed over by value here; later changes reach the song list and the
    // edit bar through AdminPermissionSet, while this class reads permissions_ afresh at each
    // check.
    CreateLists(editPanel, permissions_.edit);
    RegisterCallbacks();
    ConnectSignals(editPanel);
}

EditController::~EditController()
{
    // The registered lambdas capture this, so they have to go while the members they use are still
    // alive.
    notify::CallbackDispatcher::RemoveCallbacksForTarget(this);
}

void EditController::CreateLists(QObject* panel, bool admin)
{
    markerList_ = std::make_unique<MarkerListController>(ReadChild(panel, "markerListControl"), editModel_);
    eventList_ = std::make_unique<EventListController>(ReadChild(panel, "eventListControl"), editModel_);
    songList_ = std::make_unique<SongListController>(ReadChild(panel, "songListControl"), player_, admin);
    editBar_ = std::make_unique<TimelineEditController>(editModel_, ReadChild(panel, "editBarControl"), engine_,
                                                        admin);
}

void EditController::RegisterCallbacks()
{
    using notify::CallbackDispatcher;
    // Every callback catches: nothing may unwind through the notifier.
    CallbackDispatcher::AddCallback(this, kWidgetSelectedNotification,
                                    [this](void* payload) { OnWidgetSelected(payload); });
    // The catch sits in the lambda because OnUpdatedSelectedKivoEvent_ has none of its own.
    CallbackDispatcher::AddCallback(this, EditModel::kSelectionNotification, [this](void*) {
        try {
            timeline_.PauseViewFollow(kEditFollowPauseMs);
            OnUpdatedSelectedKivoEvent_();
        } catch (const std::exception& error) {
            ReportFailure(kRefreshFailed, error);
        }
    });
    // The payload points to the row number, which is read at once. The flag tells
    // OnPanelRowSelected which of the model's two lists the row counts in: false for events, true
    // for markers.
    CallbackDispatcher::AddCallback(this, EventListController::kSelectedNotification, [this](void* payload) {
        if (payload)
            OnPanelRowSelected(*static_cast<int*>(payload), false);
    });
    CallbackDispatcher::AddCallback(this, MarkerListController::kSelectedNotification, [this](void* payload) {
        if (payload)
            OnPanelRowSelected(*static_cast<int*>(payload), true);
    });
}

void EditController::ConnectSignals(QObject* panel)
{
    connect(editBar_.get(), &TimelineEditController::DeleteRequested, this, &EditController::DeleteRequested);
    connect(editBar_.get(), &TimelineEditController::UndoRequested, this, &EditController::UndoRequested);
    connect(editBar_.get(), &TimelineEditController::RedoRequested, this, &EditController::RedoRequested);
    // Signal to signal: the edit bar's state is passed on unchanged to whoever listens to this
    // controller.
    connect(editBar_.get(), &TimelineEditController::UndoRedoStateUpdated, this,
            &EditController::UpdateUndoRedoState);
    connect(this, &EditController::AdminPermissionSet, editBar_.get(), &TimelineEditController::OnAdminPermissionSet);
    if (panel) {
        // The panel's signals are known only at run time, so they are connected by signature text;
        // renaming one or changing its argument must be done on both sides.
        CheckedConnect(panel, SIGNAL(markerSelected(int)), this, SLOT(OnMarkerSelected_(int)));
        CheckedConnect(panel, SIGNAL(editSelectedMarkerItem()), this, SLOT(onKivoEditSelectedEvent()));
    }
    // The song list refuses attacca changes itself while editing is off.
    connect(this, &EditController::AdminPermissionSet, songList_.get(), &SongListController::OnAdminPermissionSet);
    connect(songList_.get(), &SongListController::AttaccaStateChanged, this, &EditController::AttaccaStateChanged);
    connect(editBar_.get(), &TimelineEditController::EditButtonSignal, this, &EditController::EditButtonSignal);
    connect(eventList_.get(), &EventListController::CurrentItemChangedSignal, this,
            &EditController::EventItemChangedSignal);
    connect(eventList_.get(), &EventListController::EditSelectedItem, this, &EditController::onKivoEditSelectedEvent);
    connect(markerList_.get(), &MarkerListController::CurrentItemChangedSignal, this,
            &EditController::MarkerItemChangedSignal);
}

// Turns a null editor into an exception, so callers get a reference they need not test but must
// call this inside a try block.
CL::Editor& EditController::PausedEditor() const
{
    CL::Editor* editor = showManager_->PauseAndGetEditor();
    if (!editor)
        throw CL::EditorError("No change log is loaded.");
    return *editor;
}

void EditController::ReportFailure(const std::string& prefix, const std::exception& error)
{
    // The parameter hides the signal of the same name, hence the this->.
    emit this->error(prefix + error.what(), kEditFailedTitle);
}

// The edits pass lambdas that capture their arguments by reference. That holds because edit is
// called before TryEdit returns; it must not be stored or deferred.
template <class Edit>
bool EditController::TryEdit(const char* failurePrefix, Edit edit)
{
    try {
        CL::Editor& editor = PausedEditor();
        // When this throws, the next line is skipped, so a refused edit adds nothing to
        // pendingCodes_.
        edit(editor);
        NoteEditedCodes(editor);
        return true;
    } catch (const std::exception& error) {
        ReportFailure(failurePrefix, error);
    }
    return false;
}

void EditController::NoteEditedCodes(const CL::Editor& editor)
{
    // Each code is kept once: with a marker code pending, an edit that reports marker and tempo
    // scale adds only the tempo scale. An editor with no action to report leaves the list as it
    // was.
    try {
        for (int code : editor.GetEditedCodes()) {
            if (std::find(pendingCodes_.begin(), pendingCodes_.end(), code) == pendingCodes_.end())
                pendingCodes_.push_back(code);
        }
    } catch (const CL::EditorHistoryNoActionError&) {
    }
}

// The test spares the model a needless change, as this runs at every song change and every
// refresh.
void EditController::ClearSelection()
{
    if (editModel_->GetSelectedEvent())
        editModel_->SelectEvent(nullptr);
}

// --- song change and play position

void EditController::OnSongLoaded(const std::string& songNumber)
{
    // The mutex is recursive, so a callback that arrives on this thread while it is held can lock
    // it again.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ClearSelection();
    // The timeline, told first, has taken the song into the edit model:
    // the longest song's bars take a fifth of a second to build again.
    if (editModel_->GetSongNumber() != songNumber) {
        // The bars are built last, once both the model and the show manager have been switched to
        // the new song.
        editModel_->SetSongNumber(songNumber);
        showManager_->SelectSongLogForEditing(songNumber);
        editModel_->RefreshBarsBeats();
    }
    markerList_->RefreshMarkers();
    eventList_->RefreshEvents();
    songList_->SelectLoadedSong(songNumber);
    editBar_->RefreshButtons();
    UpdateLogVersionText();
}

void EditController::UpdatePassedMarker(int tick)
{
    // A negative tick counts as 0. Cast without the clamp, -1 would become 4294967295 and lie far
    // behind the song's end.
    if (markerList_)
        markerList_->SetPassedIndex(markerList_->PassedIndexForTick(static_cast<std::uint32_t>(std::max(tick, 0))));
}

// --- refresh after a change

void EditController::RefreshAfterEdit(std::vector<int> codes, bool reloadOnly)
{
    try {
        Refresh(std::move(codes), reloadOnly);
    } catch (const std::exception& error) {
        ReportFailure(kRefreshFailed, error);
    }
}

void EditController::Refresh(std::vector<int> codes, bool reloadOnly)
{
    // The selection is a plain pointer to an event, so it is dropped before the reload and rebuild
    // below can replace the events.
    ClearSelection();
    std::vector<int> pending;
    // Emptied before anything below can throw, so noted codes serve one refresh at most.
    pending.swap(pendingCodes_);
    // Codes from the caller win, then the noted ones, then the editor's last change, then every
    // code. If a tool's first edit touched a tempo scale and its second was refused, an empty
    // codes argument still finds the tempo scale here and the first edit is not lost.
    if (codes.empty() && !pending.empty()) {
        codes = std::move(pending);
    } else if (codes.empty()) {
        try {
            // Only the no-action error is handled here; a missing editor goes up to the caller,
            // which reports it.
            codes = PausedEditor().GetEditedCodes();
        } catch (const CL::EditorHistoryNoActionError&) {
            // Nothing was changed (a refused edit among them): rebuild all,
            // but the change log is no more changed than before.
            codes = EveryEventCode();
            reloadOnly = true;
        }
    }
    // Both ways load the log into the player; only ApplyChangeLogEdits also marks it as needing a
    // save and an upload.
    if (reloadOnly)
        player_->LoadNewChangeLog();
    else
        ApplyChangeLogEdits();
    Rebuild(codes);
    editBar_->RefreshButtons();
}

void EditController::Rebuild(const std::vector<int>& codes)
{
    // Any code other than the marker code counts as an event. A click code alone thus renews bars
    // and event list, a marker code alone just the marker list, and both together all three.
    const bool markers = std::find(codes.begin(), codes.end(), codes::kMarker) != codes.end();
    const bool events = std::any_of(codes.begin(), codes.end(), [](int code) { return code != codes::kMarker; });
    const bool barsBeats = std::find(codes.begin(), codes.end(), codes::kClick) != codes.end();

    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (barsBeats)
        editModel_->RefreshBarsBeats();
    if (events)
        eventList_->RefreshEvents();
    if (markers)
        markerList_->RefreshMarkers();
    // Done whatever the codes are, which also brings back regions that an add or delete has reset.
    timeline_.RebuildRegions();
}

void EditController::ApplyChangeLogEdits()
{
    player_->LoadNewChangeLog();
    // Set only once the load has returned, so a load that throws leaves both flags as they were.
    editModel_->SetNeedsSave(true);
    editModel_->SetNeedsUpload(true);
}

// Tells the edit bar alone; unlike ApplyChangeLogEdits it loads nothing into the player.
void EditController::MarkChangeLogChanged()
{
    editBar_->SetChangeLogChanged();
}

void EditController::OnChangeLogSaved()
{
    editBar_->SetChangeLogSaved();
    UpdateLogVersionText();
}

void EditController::OnChangeLogShared()
{
    editBar_->SetChangeLogShared();
    UpdateLogVersionText();
}

void EditController::UpdateLogVersionText()
{
    // Asks the player anew each time, so this has to be called after a save or share to show the
    // new version; version 12 reads "Log v12".
    if (QObject* panel = GetQmlObject())
        CheckedSetProperty(panel, "logVersionText", QStringLiteral("Log v") + QString::fromStdString(player_->GetLogVersion()));
}

void EditController::ShowServiceRequest(double seconds)
{
    editBar_->SetRequestRunning(true);
    // Looked up by object name at each call; without a panel or indicator the request still runs,
    // just without the display.
    if (QObject* indicator = GetQmlObject() ? GetQmlObject()->findChild<QObject*>(kWaitIndicatorName) : nullptr)
        QMetaObject::invokeMethod(indicator, "start", Q_ARG(QVariant, QVariant(seconds)));
}

void EditController::EndServiceRequest()
{
    if (QObject* indicator = GetQmlObject() ? GetQmlObject()->findChild<QObject*>(kWaitIndicatorName) : nullptr)
        QMetaObject::invokeMethod(indicator, "stop");
    editBar_->SetRequestRunning(false);
}

void EditController::ClearEventListSelection()
{
    // Row -1 means no current row. OnPanelRowSelected ignores negative rows, so clearing a list
    // does not change the model's selection by that way.
    eventList_->SetCurrentIndex(-1);
}

void EditController::ClearMarkerListSelection()
{
    markerList_->SetCurrentIndex(-1);
}

// --- edits

bool EditController::onKivoMakeEvent(cmn::KivoEvent event)
{
    try {
        timeline_.PauseViewFollow(kEditFollowPauseMs);
        // The regions are reset before the log changes; Rebuild makes them again, in the refresh
        // below or in the one after a failure.
        timeline_.ResetRegions();
        PausedEditor().AddEvent(event);
        Refresh({}, false);
        return true;
    } catch (const std::exception& error) {
        ReportFailure(kAddFailed, error);
    }
    // The player takes the log back as it was; the lists and regions are
    // rebuilt, the flags left alone.
    RefreshAfterEdit({}, true);
    return false;
}

bool EditController::onKivoMoveEvent(cmn::KivoEvent event, std::uint32_t startValue, std::uint32_t endValue,
                                     bool adjustLeft, bool adjustRight)
{
    // Tested before TryEdit, so a refused move never reaches the editor and leaves no codes
    // behind. RefusedMove has already told the user why.
    if (RefusedMove(event, startValue, endValue))
        return false;
    return TryEdit(kMoveFailed, [&](CL::Editor& editor) {
        editor.EditEventStartEndValues(event, startValue, endValue, adjustLeft, adjustRight);
    });
}

bool EditController::RefusedMove(const cmn::KivoEvent& event, std::uint32_t start, std::uint32_t end)
{
    if (event.code() != codes::kTempoScale)
        return false;
    // The range tools' Out positions, so that the message names the scale
    // as the tempo tool does.
    const std::uint32_t firstTick = std::min(player_->GetCurrentStartTickIndex(), player_->GetMinStartTickIndex());
    // Owned here and needed only until the message has been worded.
    const std::unique_ptr<BarListModel> outBars(NewOutBarList(*player_, firstTick, nullptr));
    // The event's own id is passed so that a scale may overlap its old place: one lying from 0 to
    // 960 can move to 480 to 1440 if no other scale is in the way.
    const QString overlap = TempoScaleOverlap(*player_, *outBars, start, end, event.EventId());
    if (overlap.isEmpty())
        return false;
    // Sent without a prefix, as the text is already a full sentence.
    emit error(overlap.toStdString(), kEditFailedTitle);
    return true;
}

bool EditController::onKivoEditEventStartEndValues(cmn::KivoEvent event, std::uint32_t startValue,
                                                   std::uint32_t endValue)
{
    // The same editor call as a move, with both adjust flags off.
    return TryEdit(kStartEndFailed, [&](CL::Editor& editor) {
        editor.EditEventStartEndValues(event, startValue, endValue, false, false);
    });
}

bool EditController::onKivoEditEventStringValues(const cmn::KivoEvent& event, const std::string& value)
{
    return TryEdit(kValueFailed, [&](CL::Editor& editor) { editor.EditEventStringValue(event, value); });
}

bool EditController::onKivoEditEventIntValues(const cmn::KivoEvent& event, int value)
{
    return TryEdit(kValueFailed, [&](CL::Editor& editor) { editor.EditEventIntValue(event, value); });
}

bool EditController::onKivoEditEventFloatValues(const cmn::KivoEvent& event, float value)
{
    // Widening keeps the float's exact value, so 0.1f reaches the editor as about 0.1000000015.
    return TryEdit(kValueFailed,
                   [&](CL::Editor& editor) { editor.EditEventFloatValue(event, static_cast<double>(value)); });
}

bool EditController::EditEventSFXPropertyValues(const cmn::KivoEvent& event, const CL::SfxProperties& properties)
{
    return TryEdit(kValueFailed, [&](CL::Editor& editor) { editor.EditEventSFXPropertyValues(event, properties); });
}

bool EditController::EditEventOscPropertyValues(const cmn::KivoEvent& event, const CL::OscProperties& properties)
{
    return TryEdit(kValueFailed, [&](CL::Editor& editor) { editor.EditEventOscPropertyValues(event, properties); });
}

void EditController::DeleteRequested()
{
    try {
        timeline_.PauseViewFollow(kEditFollowPauseMs);
        const cmn::KivoEvent* selected = editModel_->GetSelectedEvent();
        // Returns without a message and before the regions are reset, so there is nothing to
        // restore.
        if (!selected || (selected->code() == codes::kOsc && !editModel_->IsOscEnabled()))
            return;
        timeline_.ResetRegions();
        editModel_->DeleteSelectedEvent();
        Refresh({}, false);
        return;
    } catch (const std::exception& error) {
        ReportFailure(kDeleteFailed, error);
    }
    // Reached only after an exception: the log is loaded again and everything shown is rebuilt
    // from it.
    RefreshAfterEdit({}, true);
}

void EditController::UndoRequested()
{
    StepHistory(HistoryStep::Undo);
}

void EditController::RedoRequested()
{
    StepHistory(HistoryStep::Redo);
}

void EditController::StepHistory(HistoryStep step)
{
    const bool undo = step == HistoryStep::Undo;
    try {
        timeline_.PauseViewFollow(kHistoryFollowPauseMs);
        CL::Editor& editor = PausedEditor();
        // An empty history is no failure, so the request just ends.
        if (!(undo ? editor.CanUndo() : editor.CanRedo()))
            return;
        const std::list<CL::HistoryItem> items = undo ? editor.Undo() : editor.Redo();
        // Taken from the items this step handled, so that Refresh rebuilds what they touch; if
        // they yield no codes, Refresh looks for them itself.
        std::vector<int> codes = CL::GetAffectedCodes(items);
        ClearSelection();
        Refresh(std::move(codes), false);
        return;
    } catch (const std::exception& error) {
        ReportFailure(undo ? kUndoFailed : kRedoFailed, error);
    }
    RefreshAfterEdit({}, true);
}

// --- attacca

void EditController::TriggerAttaccaUpdate()
{
    // Qt does not support exceptions that leave a slot, so they end here as a message.
    try {
        songList_->ReloadAttaccaStates();
    } catch (const std::exception& error) {
        ReportFailure(kRefreshFailed, error);
    }
}

// --- selection

void EditController::onKivoEditSelectedExternally(cmn::KivoEvent event)
{
    try {
        // Goes to the list, not to the model; the model follows through OnPanelRowSelected when
        // the list sends its selected notification.
        eventList_->SelectEvent(event);
    } catch (const std::exception& error) {
        ReportFailure(kRefreshFailed, error);
    }
}

void EditController::onKivoMarkerSelectedExternally(cmn::KivoEvent event)
{
    try {
        markerList_->SelectMarker(event);
    } catch (const std::exception& error) {
        ReportFailure(kRefreshFailed, error);
    }
}

void EditController::OnMarkerSelected_(int index)
{
    const auto& markers = editModel_->GetMarkerEvents();
    if (index < 0 || index >= static_cast<int>(markers.size()))
        return;
    // Held: a rebuild of the model's list while it is selected must not
    // take it away under us.
    const std::shared_ptr<const cmn::KivoEvent> marker = markers[static_cast<std::size_t>(index)];
    try {
        player_->Seek(marker->abs_time());
        // Without the edit permission a click still moves the player and is still announced below;
        // only the model's selection is left alone.
        if (permissions_.edit) {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            editModel_->SelectEvent(marker.get());
        }
        // Lives on the stack, so a receiver must copy what it needs and not keep the pointer.
        MarkerListSelection selection{static_cast<std::int32_t>(marker->abs_time()), player_->GetIsPlaying()};
        notify::CallbackDispatcher::Notify(MarkerListSelection::kNotification, &selection);
    } catch (const std::exception& error) {
        ReportFailure(kRefreshFailed, error);
    }
}

void EditController::OnUpdatedSelectedKivoEvent_()
{
    const cmn::KivoEvent* selected = editModel_->GetSelectedEvent();
    if (selected && selected->code() == codes::kMarker) {
        const auto& markers = editModel_->GetMarkerEvents();
        // Compares addresses, not contents: only the model's own marker object is found, and
        // anything else clears the list's current row.
        const auto found = std::find_if(markers.begin(), markers.end(),
                                        [selected](const auto& marker) { return marker.get() == selected; });
        markerList_->SetCurrentIndex(found == markers.end() ? -1 : static_cast<int>(found - markers.begin()));
    }
    // Runs for every change, also when the selection is now empty or no marker.
    editBar_->RefreshEditButtons();
}

void EditController::onKivoEditSelectedEvent()
{
    // Opening a tool on an event is an edit.
    if (!permissions_.edit)
        return;
    // Sends null when nothing is selected, so receivers have to allow for it.
    emit EditButtonSignal(editModel_->GetSelectedEvent());
}

void EditController::OnWidgetSelected(void* payload)
{
    if (!payload)
        return;
    try {
        // The payload points to an event pointer, not to the event. The inner pointer may be null,
        // which clears the selection.
        const cmn::KivoEvent* event = *static_cast<const cmn::KivoEvent* const*>(payload);
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            editModel_->SelectEvent(event);
        }
        // Sent after the block above has released the lock, so receivers do not run under it.
        notify::CallbackDispatcher::Notify(kShowEditorNotification, nullptr);
    } catch (const std::exception& error) {
        ReportFailure(kRefreshFailed, error);
    }
}

void EditController::OnPanelRowSelected(int row, bool marker)
{
    if (!permissions_.edit || row < 0)
        return;
    try {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (marker) {
            const auto& markers = editModel_->GetMarkerEvents();
            // The row comes from a displayed list that may be out of step with the model. With
            // three markers, rows 0 to 2 select and row 3 leaves the selection as it is.
            if (row < static_cast<int>(markers.size()))
                editModel_->SelectEvent(markers[static_cast<std::size_t>(row)].get());
        } else {
            const auto& events = editModel_->GetChangeLogPanelEvents();
            if (row < static_cast<int>(events.size()))
                editModel_->SelectEvent(events[static_cast<std::size_t>(row)].get());
        }
    } catch (const std::exception& error) {
        ReportFailure(kRefreshFailed, error);
    }
}

} // namespace kivo::qt
