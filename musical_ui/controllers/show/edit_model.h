#pragma once

#include "show_manager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cmn {
class KivoEvent;
}

namespace kivo::qt {

class BarsBeatsEventSequence;

// The edit state of the loaded show, shared by the controllers of the edit
// page: the song being edited, the selected event, whether the change log
// has unsaved or unshared changes, the song's markers, change-log panel
// events and bars and beats. GUI thread only.
class EditModel
{
public:
    // Notification names, published through notify::callbackDispatcher; the
    // flag notifications carry a pointer to the new bool value.
    static constexpr const char* kNeedsUploadNotification = "editModelChangeLogNeedsUpload";
    static constexpr const char* kNeedsSaveNotification = "editModelChangeLogNeedsSave";
    static constexpr const char* kSelectionNotification = "editModelUpdatedSelectedKivoEvent";

    // Selects the current song's log for editing, reads its bars and beats
    // and the change-log version (which pauses playback).
    EditModel(std::shared_ptr<kivo::ShowManager> showManager, bool oscEnabled);
    ~EditModel();
    EditModel(const EditModel&) = delete;
    EditModel& operator=(const EditModel&) = delete;

    const std::shared_ptr<kivo::ShowManager>& GetShowManager() const { return showManager_; }

    std::string GetBarString(std::uint32_t tick) const;
    // Rebuilds the marker list and its tick index from the player.
    std::vector<kivo::ShowManager::MarkerWithBarString> GetMarkers();
    const std::vector<std::shared_ptr<const cmn::KivoEvent>>& GetMarkerEvents() const { return markers_; }
    // The row of the marker at the tick (the later row when two share it),
    // or -1.
    int GetMarkerRowByTick(int tick) const;

    // Replaces the bars and beats with those of the edited song; when
    // building them throws, the previous ones stay.
    void RefreshBarsBeats();
    std::shared_ptr<BarsBeatsEventSequence> GetBarsBeats() const { return barsBeats_; }
    std::uint32_t GetSongAudioEndTick() const;

    const std::vector<std::unique_ptr<cmn::KivoEvent>>& RefreshChangeLogPanelEvents();
    const std::vector<std::unique_ptr<cmn::KivoEvent>>& GetChangeLogPanelEvents() const { return panelEvents_; }

    const std::string& GetSongNumber() const { return songNumber_; }
    void SetSongNumber(const std::string& songNumber) { songNumber_ = songNumber; }

    const cmn::KivoEvent* GetSelectedEvent() const { return selectedEvent_; }
    // Selects a change-log panel event (by equality; an OSC event only while
    // OSC editing is on) or one of the markers (by identity); anything else
    // clears the selection. Publishes each change. A panel event is held as
    // the model's own copy, so the selection never points into a caller's
    // data.
    void SelectEvent(const cmn::KivoEvent* event);
    bool IsPanelEvent(const cmn::KivoEvent& event) const;
    // Deletes the selected event through the paused editor and clears the
    // selection; nothing without one or for an OSC event while OSC editing
    // is off. Editor errors reach the caller, the selection kept.
    void DeleteSelectedEvent();

    bool NeedsSave() const { return needsSave_; }
    bool NeedsUpload() const { return needsUpload_; }
    // Each publishes its notification with the new value.
    void SetNeedsSave(bool needsSave);
    void SetNeedsUpload(bool needsUpload);

    bool IsOscEnabled() const { return oscEnabled_; }

private:
    const cmn::KivoEvent* FindPanelEvent(const cmn::KivoEvent& event) const;
    void SetSelection(const cmn::KivoEvent* event);
    void KeepSelectionAcrossMarkerRebuild(const std::vector<std::shared_ptr<const cmn::KivoEvent>>& previous);

    std::shared_ptr<kivo::ShowManager> showManager_;
    const cmn::KivoEvent* selectedEvent_ = nullptr;
    bool needsSave_ = false;
    bool needsUpload_ = false;
    std::string songNumber_;
    std::vector<std::unique_ptr<cmn::KivoEvent>> panelEvents_;
    std::vector<std::shared_ptr<const cmn::KivoEvent>> markers_;
    std::unordered_map<int, int> markerRowByTick_;
    std::shared_ptr<BarsBeatsEventSequence> barsBeats_;
    bool oscEnabled_ = true;
};

} // namespace kivo::qt
