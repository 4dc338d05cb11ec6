/*
 * Keeps the edit page's selection valid while the event lists it points into are replaced. The
 * selection is a raw pointer into either the marker list or the panel list, so each refresh holds
 * the old list until the selection has been moved to an equal event in the new one or cleared.
 * Changes of selection and of the save and upload flags go out through the callback dispatcher,
 * whose listeners read the new state back from the model or through the pointer passed.
 */
#include "edit_model.h"

#include "bars_beats_event_sequence.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/editor.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/kivo_event.h"
#include "kivo_player_core/interface.h"

#include <algorithm>

namespace kivo::qt {

EditModel::EditModel(std::shared_ptr<kivo::ShowManager> showManager, bool oscEnabled)
    : showManager_(std::move(showManager))
{
    // The song number comes first: the log selection and the bars and beats below both use it.
    songNumber_ = showManager_->GetCurrentSongNumber();
    showManager_->SelectSongLogForEditing(songNumber_);
    RefreshBarsBeats();
    oscEnabled_ = oscEnabled;
    // Minor version 0 is the one last shared; every local save raises it.
    needsUpload_ = showManager_->PauseAndGetEditor()->GetVersion().minor != 0;
    notify::CallbackDispatcher::Notify(kNeedsUploadNotification, &needsUpload_);
}

EditModel::~EditModel() = default;

std::string EditModel::GetBarString(std::uint32_t tick) const
{
    return showManager_->GetBarString(tick);
}

std::vector<kivo::ShowManager::MarkerWithBarString> EditModel::GetMarkers()
{
    std::vector<kivo::ShowManager::MarkerWithBarString> pairs = showManager_->GetMarkersWithBarStrings();
    // Holds the old markers until this method returns, since the selection may point at one of
    // them and is still compared by value below.
    std::vector<std::shared_ptr<const cmn::KivoEvent>> previous;
    previous.swap(markers_);
    markerRowByTick_.clear();
    for (std::size_t row = 0; row < pairs.size(); ++row) {
        markers_.push_back(pairs[row].first);
        // Rows follow the returned pairs. Markers at ticks 0, 960 and 960 leave tick 960 mapped to
        // row 2.
        markerRowByTick_[static_cast<int>(pairs[row].first->abs_time())] = static_cast<int>(row);
    }
    KeepSelectionAcrossMarkerRebuild(previous);
    return pairs;
}

void EditModel::KeepSelectionAcrossMarkerRebuild(const std::vector<std::shared_ptr<const cmn::KivoEvent>>& previous)
{
    // The player hands out copies: a selected marker of the old list is the
    // equal marker of the new one, or nothing when it is gone.
    const auto wasMarker = std::find_if(previous.begin(), previous.end(),
                                        [this](const auto& marker) { return marker.get() == selectedEvent_; });
    // A selected panel event is not among the old markers, so it passes through untouched.
    if (!selectedEvent_ || wasMarker == previous.end())
        return;
    const auto same = std::find_if(markers_.begin(), markers_.end(),
                                   [this](const auto& marker) { return *marker == *selectedEvent_; });
    // Moved without a notification, as the event is equal; a pointer taken from GetSelectedEvent
    // before the rebuild must be fetched again.
    if (same != markers_.end()) {
        selectedEvent_ = same->get();
        return;
    }
    selectedEvent_ = nullptr;
    notify::CallbackDispatcher::Notify(kSelectionNotification, nullptr);
}

int EditModel::GetMarkerRowByTick(int tick) const
{
    const auto found = markerRowByTick_.find(tick);
    return found == markerRowByTick_.end() ? -1 : found->second;
}

void EditModel::RefreshBarsBeats()
{
    const auto player = showManager_->GetPlayer();
    // Reads the song number held now. SetSongNumber only stores it, so this must run after it for
    // the bars to follow the song. Anyone still holding the earlier sequence keeps it intact.
    auto rebuilt = std::make_shared<BarsBeatsEventSequence>(player->GetBarsBeats(songNumber_));
    barsBeats_ = std::move(rebuilt);
}

std::uint32_t EditModel::GetSongAudioEndTick() const
{
    return showManager_->GetPlayer()->GetSongAudioEndTick(songNumber_);
}

const std::vector<std::unique_ptr<cmn::KivoEvent>>& EditModel::RefreshChangeLogPanelEvents()
{
    // Keeps the old events alive to the end of the method, because the search below dereferences
    // the selected one.
    std::vector<std::unique_ptr<cmn::KivoEvent>> previous = std::move(panelEvents_);
    panelEvents_ = showManager_->GetChangeLogPanelEvents();
    // A selected panel event of the old list becomes the equal one of the
    // new list, or nothing when it is gone.
    const auto wasPanelEvent = std::find_if(previous.begin(), previous.end(),
                                            [this](const auto& event) { return event.get() == selectedEvent_; });
    if (selectedEvent_ && wasPanelEvent != previous.end()) {
        // Looks in the new list, already in place, so a listener told of a cleared selection sees
        // the new events.
        const cmn::KivoEvent* same = FindPanelEvent(**wasPanelEvent);
        if (same)
            selectedEvent_ = same;
        else
            SetSelection(nullptr);
    }
    return panelEvents_;
}

const cmn::KivoEvent* EditModel::FindPanelEvent(const cmn::KivoEvent& event) const
{
    if (event.code() == codes::kOsc && !oscEnabled_)
        return nullptr;
    // The first equal event wins, so two identical ones both resolve to the earlier. The pointer
    // belongs to the panel list and lasts until its next refresh.
    const auto found = std::find_if(panelEvents_.begin(), panelEvents_.end(),
                                    [&event](const auto& panelEvent) { return *panelEvent == event; });
    return found == panelEvents_.end() ? nullptr : found->get();
}

bool EditModel::IsPanelEvent(const cmn::KivoEvent& event) const
{
    return FindPanelEvent(event) != nullptr;
}

void EditModel::SelectEvent(const cmn::KivoEvent* event)
{
    if (event == selectedEvent_)
        return;
    const bool isMarker = event && std::any_of(markers_.begin(), markers_.end(),
                                               [event](const auto& marker) { return marker.get() == event; });
    // Markers are tried first and kept as passed; anything else is swapped for the model's equal
    // panel event. A caller's copy of the event already selected gets past the pointer check
    // above, resolves to the held one, and SetSelection then publishes nothing.
    const cmn::KivoEvent* accepted = isMarker ? event : (event ? FindPanelEvent(*event) : nullptr);
    if (accepted || selectedEvent_)
        SetSelection(accepted);
}

void EditModel::SetSelection(const cmn::KivoEvent* event)
{
    if (event == selectedEvent_)
        return;
    // Stored before publishing, because the notification carries no event and listeners have to
    // ask the model for it.
    selectedEvent_ = event;
    notify::CallbackDispatcher::Notify(kSelectionNotification, nullptr);
}

void EditModel::DeleteSelectedEvent()
{
    if (!selectedEvent_ || (selectedEvent_->code() == codes::kOsc && !oscEnabled_))
        return;
    // The editor works from a copy, so its argument does not depend on lists that a refresh could
    // replace meanwhile.
    const std::unique_ptr<cmn::KivoEvent> copy = CL::CopyKivoEvent(*selectedEvent_);
    showManager_->PauseAndGetEditor()->DeleteEvent(*copy);
    // Only reached when the deletion did not throw. The marker and panel lists are not rebuilt
    // here and hold the event until their next refresh.
    SetSelection(nullptr);
}

void EditModel::SetNeedsSave(bool needsSave)
{
    // Published even when the value is unchanged, unlike the selection. Listeners get a pointer to
    // the member itself, so it is set first, and one who keeps the pointer will see later values.
    needsSave_ = needsSave;
    notify::CallbackDispatcher::Notify(kNeedsSaveNotification, &needsSave_);
}

void EditModel::SetNeedsUpload(bool needsUpload)
{
    needsUpload_ = needsUpload;
    notify::CallbackDispatcher::Notify(kNeedsUploadNotification, &needsUpload_);
}

} // namespace kivo::qt
