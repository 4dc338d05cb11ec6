#pragma once

#include "event_info_item.h"
#include "marker_info_item.h"
#include "permissions.h"
#include "qml_controller.h"

#include "kivo_core/event_kinds.h"
#include "kivo_core/kivo_event.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Interface;

namespace CL {
class Editor;
}

namespace kivo {
class ShowManager;
}

namespace kivo::qt {

class EditModel;
class EventListController;
class MarkerListController;
class SongListController;
class TimelineController;
class TimelineEditController;

// The hub of the edit page: wraps the edit panel, owns its song, marker and
// change-log event lists and its edit bar, and is the one place where the
// loaded show's change log changes. After a change the player takes the
// change log over and only what the affected event codes touch is rebuilt.
// GUI thread only.
class EditController : public QmlController
{
    Q_OBJECT
    Q_PROPERTY(bool enableOsc READ GetEnableOsc CONSTANT)

public:
    static constexpr const char* kEditFailedTitle = "Edit Failed";
    static constexpr const char* kWidgetSelectedNotification = "kivoEventWidgetSelected";
    static constexpr const char* kShowEditorNotification = "editControllerShowEditor";

    // The timeline and the permissions outlive the controller.
    EditController(QQmlEngine* engine, std::shared_ptr<kivo::ShowManager> showManager,
                   std::shared_ptr<EditModel> editModel, std::shared_ptr<Interface> player, QObject* editPanel,
                   TimelineController& timeline, const Permissions& permissions, bool enableOsc);
    ~EditController() override;

    bool GetEnableOsc() const { return enableOsc_; }

    // The player's song change, after the timeline's own.
    void OnSongLoaded(const std::string& songNumber);
    void UpdatePassedMarker(int tick);
    // Hands the change log to the player (marking it changed unless
    // reloadOnly or when the editor reports no action) and rebuilds what the
    // codes touch (every code when none are given and the editor knows
    // none). Failures are reported as "Edit Failed".
    void RefreshAfterEdit(std::vector<int> codes, bool reloadOnly);
    void ApplyChangeLogEdits();
    void MarkChangeLogChanged();
    void OnChangeLogSaved();
    void OnChangeLogShared();
    void UpdateLogVersionText();
    // While a request to the web service runs: Save and Share stay disabled
    // and the panel's wait indicator fills over `seconds`, the longest the
    // request may take.
    void ShowServiceRequest(double seconds);
    void EndServiceRequest();
    void ClearEventListSelection();
    void ClearMarkerListSelection();

    // Value edits for the edit tools, on the paused editor. They refresh
    // nothing; a refusal is reported as "Edit Failed" and gives false.
    bool onKivoEditEventStringValues(const cmn::KivoEvent& event, const std::string& value);
    bool onKivoEditEventIntValues(const cmn::KivoEvent& event, int value);
    bool onKivoEditEventFloatValues(const cmn::KivoEvent& event, float value);
    bool EditEventSFXPropertyValues(const cmn::KivoEvent& event, const CL::SfxProperties& properties);
    bool EditEventOscPropertyValues(const cmn::KivoEvent& event, const CL::OscProperties& properties);

    // For the window's owner and tests.
    SongListController* GetSongList() const { return songList_.get(); }
    MarkerListController* GetMarkerList() const { return markerList_.get(); }
    EventListController* GetEventList() const { return eventList_.get(); }
    TimelineEditController* GetEditBar() const { return editBar_.get(); }

signals:
    void AttaccaStateChanged(std::string songNum, std::uint8_t status);
    void EditButtonSignal(const cmn::KivoEvent* kivoEvent);
    void EventItemChangedSignal(EventInfoItem item);
    void MarkerItemChangedSignal(MarkerInfoItem item);
    void UpdateUndoRedoState(bool canUndo, bool canRedo, bool canSave, bool canShare);
    void AdminPermissionSet(bool admin);

public slots:
    // Each reports a failure as "Edit Failed" and leaves the flags alone.
    // True when the event was added.
    bool onKivoMakeEvent(cmn::KivoEvent event);
    // True when the editor took the change; the caller then refreshes.
    bool onKivoMoveEvent(cmn::KivoEvent event, std::uint32_t startValue, std::uint32_t endValue,
                         bool adjustLeft = false, bool adjustRight = false);
    bool onKivoEditEventStartEndValues(cmn::KivoEvent event, std::uint32_t startValue, std::uint32_t endValue);
    void UndoRequested();
    void RedoRequested();
    void DeleteRequested();
    void TriggerAttaccaUpdate();
    void onKivoEditSelectedExternally(cmn::KivoEvent event);
    void onKivoMarkerSelectedExternally(cmn::KivoEvent event);
    void OnMarkerSelected_(int index);
    void OnUpdatedSelectedKivoEvent_();
    void onKivoEditSelectedEvent();

private:
    enum class HistoryStep { Undo, Redo };

    void CreateLists(QObject* panel, bool admin);
    void RegisterCallbacks();
    void ConnectSignals(QObject* panel);
    // RefreshAfterEdit without the catch.
    void Refresh(std::vector<int> codes, bool reloadOnly);
    void Rebuild(const std::vector<int>& codes);
    void StepHistory(HistoryStep step);
    void ReportFailure(const std::string& prefix, const std::exception& error);
    // A move the tools would refuse: the user is told why.
    bool RefusedMove(const cmn::KivoEvent& event, std::uint32_t start, std::uint32_t end);
    // Runs one edit on the paused editor; a refusal is reported. What went
    // through is remembered for the next refresh.
    template <class Edit>
    bool TryEdit(const char* failurePrefix, Edit edit);
    void NoteEditedCodes(const CL::Editor& editor);
    void ClearSelection();
    void OnWidgetSelected(void* payload);
    void OnPanelRowSelected(int row, bool marker);
    CL::Editor& PausedEditor() const;

    std::recursive_mutex mutex_;
    // The codes of the edits that went through since the last refresh. A
    // tool's change is several edits: a later refused one must not hide an
    // earlier one that went through, and a change of which nothing went
    // through leaves the change log as unchanged as it is.
    std::vector<int> pendingCodes_;
    const Permissions& permissions_;
    std::shared_ptr<kivo::ShowManager> showManager_;
    std::shared_ptr<Interface> player_;
    std::shared_ptr<EditModel> editModel_;
    // Declared in this order so they go edit bar first, song list last.
    std::unique_ptr<SongListController> songList_;
    std::unique_ptr<MarkerListController> markerList_;
    std::unique_ptr<EventListController> eventList_;
    std::unique_ptr<TimelineEditController> editBar_;
    TimelineController& timeline_;
    const bool enableOsc_;
};

} // namespace kivo::qt
