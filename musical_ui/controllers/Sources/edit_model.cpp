/*
 * Holds what the editing views share about one song: its number, marker list, ruler sequence,
 * selected event and the save and upload flags. Data is fetched from the show manager or its
 * player on request and cached here, and changes of the flags or a lost selection go out through
 * the callback dispatcher. Notifications carry a pointer to the member itself, so a receiver that
 * wants to keep the value has to copy it.
 */
#include "edit_model.h"

#include "bars_beats_event_sequence.h"

#include "kivo_core/callback_dispatcher.h"
#include "kivo_core/editor.h"
#include "kivo_core/kivo_event.h"
#include "kivo_player_core/interface.h"

#include <algorithm>

namespace kivo::qt {

EditModel::EditModel(std::shared_ptr<kivo::ShowManager> showManager, bool oscEnabled)
    : showManager_(std::move(showManager))
{
    // The number must be set first: both the log selection and RefreshBarsBeats work on it.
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
    std::vector<std::shared_ptr<const cmn::KivoEvent>> previous;
    // The old list lives on in previous until the end of the call. The selection is a raw pointer
    // that may point into it, and it is still read when the markers are compared.
    previous.swap(markers_);
    markerRowByTick_.clear();
    for (std::size_t row = 0; row < pairs.size(); ++row) {
        markers_.push_back(pairs[row].first);
        // Of two markers on one tick the later row wins: with rows 3 and 4 both at tick 960, a
        // lookup of 960 gives 4.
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
    if (!selectedEvent_ || wasMarker == previous.end())
        return;
    // Compared by value, since the new copies have new addresses.
    const auto same = std::find_if(markers_.begin(), markers_.end(),
                                   [this](const auto& marker) { return *marker == *selectedEvent_; });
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
    // Built in full before the swap, so a failure here leaves the old sequence in place, and a
    // caller that holds the old pointer can go on reading it.
    auto rebuilt = std::make_shared<BarsBeatsEventSequence>(player->GetBarsBeats(songNumber_));
    barsBeats_ = std::move(rebuilt);
}

std::uint32_t EditModel::GetSongAudioEndTick() const
{
    return showManager_->GetPlayer()->GetSongAudioEndTick(songNumber_);
}

const std::vector<std::unique_ptr<cmn::KivoEvent>>& EditModel::RefreshChangeLogPanelEvents()
{
    // The assignment destroys the events of the last call, so raw pointers taken from that list
    // end here.
    panelEvents_ = showManager_->GetChangeLogPanelEvents();
    return panelEvents_;
}

void EditModel::SetNeedsSave(bool needsSave)
{
    needsSave_ = needsSave;
    notify::CallbackDispatcher::Notify(kNeedsSaveNotification, &needsSave_);
}

void EditModel::SetNeedsUpload(bool needsUpload)
{
    needsUpload_ = needsUpload;
    notify::CallbackDispatcher::Notify(kNeedsUploadNotification, &needsUpload_);
}

} // namespace kivo::qt
