#pragma once

#include "controller_holder.h"
#include "event_info_item.h"
#include "marker_info_item.h"
#include "message_dialog_holder.h"
#include "osc_settings.h"
#include "permissions.h"
#include "qml_controller.h"

#include "kivo_core/event_observer.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/kivo_event.h"
#include "kivo_core/output_path.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class Interface;
class QQmlApplicationEngine;

namespace CL {
class Editor;
}

namespace kivo {
class AppSettings;
class CurrentShow;
class PlayerFactory;
class ShowManager;
} // namespace kivo

namespace kivo::qt {

class AboutWindowController;
class ChangelogVersions;
class ScoreViewController;
class EditController;
class EditToolDispatch;
class ExportManager;
class ResponsiveMenuController;
class EditModel;
class MidiManagerController;
class MixerController;
class OscWiring;
class OutputRouting;
class PlayerEventCoalescer;
class OscManagerController;
class TimelineController;

// The hub of the main window: creates the main view, loads the installed
// show into a new player core, holds the user's edit permission and the
// window's one message dialog, and relays the player's events to the GUI
// thread.
class MusicalMainController : public QmlController
{
    Q_OBJECT

public:
    // Whether the change log in the editor may not be changed. The show load
    // asks the editor itself unless a test hands in its own question.
    using ReadOnlyQuery = std::function<bool(CL::Editor& editor)>;

    static constexpr const char* kMainViewUrl = "qrc:/qt/qml/com/velmoraworks/musical_ui/qml/main_window/MusicalMain.qml";
    static constexpr const char* kLoadingEditsFailedTitle = "Loading Edits Failed";
    // The text of the error shown when a change log's format cannot be read:
    // too new, or too old.
    static std::string LoadingEditsFailedMessage(const std::exception& error);

    // Builds the window and loads the current show. Throws what the show load
    // throws (CL::ChangeLogVersionError for a change log too new to read).
    MusicalMainController(QQmlApplicationEngine* engine, kivo::PlayerFactory* product,
                          ReadOnlyQuery readOnlyQuery = {});
    ~MusicalMainController() override;

    bool GetAdminPermission() const { return permissions_.edit; }
    void UpdateEditPermission();
    void LoadAndDisplayAlbumArtwork_();
    void ConnectSignals();

    // A plain message dialog (type 0 error, 2 information) in the window's
    // one dialog place.
    void ShowMessageDialog(const std::string& message, const std::string& title, int type);

    // The player core's thread hands events over here.
    static void PlayerEventCallback(int id, int value, const char* text, void* user);
    void PostPlayerEvent(int id, int value, const char* text);
    // Acts on one player event of a known kind on the GUI thread.
    void DispatchPlayerEvent(notify::PlayerEventKind kind, int value, QString text);

    // Read access for the window's owner.
    const MessageDialogHolder& GetMessageDialogs() const { return dialog_; }
    std::shared_ptr<Interface> GetPlayer() const { return player_; }
    std::shared_ptr<kivo::ShowManager> GetShowManager() const { return showModel_; }
    std::shared_ptr<EditModel> GetEditModel() const { return editModel_; }
    TimelineController* GetTimeline() const { return timeline_.get(); }
    EditController* GetEditController() const { return editController_.get(); }
    const std::string& GetShowFolder() const { return showFolder_; }
    const std::string& GetUserFolder() const { return userFolder_; }
    const kivo::osc::OscSettings& GetOscSettings() const;
    // The OSC server, the player's cue callback and the cue queue.
    OscWiring* GetOscWiring() const { return osc_.get(); }
    const QString& GetShowName() const { return showName_; }
    // The exporter of the last report request; none before the first one
    // and after a show load.
    const ExportManager* GetExporter() const { return exporter_.get(); }
    // The change log's versions of the loaded show; none without a show.
    ChangelogVersions* GetChangelogVersions() const { return versions_.get(); }
    // The edit-tool windows and their dispatch.
    EditToolDispatch* GetEditTools() const { return tools_.get(); }
    // The MIDI Manager of the last opening; none before it and after a show load.
    MidiManagerController* GetMidiManager() const { return midiManager_.Get(); }
    // The audio manager and the output paths.
    OutputRouting* GetOutputRouting() const { return outputs_.get(); }
    OscManagerController* GetOscManager() const { return oscManager_.Get(); }

    // The edit model's needs-saving flag; false without an edit page.
    bool HasUnsavedChanges() const;
    bool GetLatestLocalChangelogVersion(std::uint8_t& major, std::uint8_t& minor) const;
    QString GetLatestLocalChangelogName() const;
    bool TouchChangelogFile(const QString& path);
    void ReloadCurrentSong();

signals:
    void PlayStarted();
    void Stopped();
    void Paused();
    void Fading();
    void FadeComplete(bool gotoNextSong);
    void JumpToBarResult(bool success);
    void AdminPermissionSet(bool admin);
    void Closing();
    void SaveCompleted();
    void SignalAttaccaUpdate();
    void MidiLearned(int commandId, int midiStatus, int channel, int note);
    void MidiUnlearned(int commandId);

public slots:
    // Reports its failures as an error message; the constructor's own first
    // load lets them go to the window's owner instead.
    void LoadCurrentShow_();
    void SetPermissions(Permissions permissions);
    void SetAdminPermission(bool admin);
    // Acts on one player event on the GUI thread; an identifier no kind was
    // registered with is ignored.
    void DispatchPlayerEvent(int id, int value, QString text);
    // The status banner's lamps and the transport bar's Exit Vamp button.
    void HighlightMidiNotice();
    void HighlightOscNotice();
    void HighlightOscOutgoingNotice();
    void HighlightContinueButton(bool on);

    // The player's OSC cues: sent now while playing, else queued.
    void onEnqueueOscCommand(CL::Osc osc, uint32_t delay);
    void onClearOscQueue();

    void onInformation(std::string message, std::string title);
    void onError(std::string message, std::string title);
    void performanceEssentialsClicked();
    // Writes the change-log report to the chosen file; a report that cannot
    // be written is reported on standard error.
    void ExportChangelogRequested_(QUrl path);

    // Transport and navigation.
    void Play_();
    void Stop_();
    void ContinuePlay_();
    void PauseToggleSlot_();
    void PauseToggle_(bool fadeCompleted = false);
    void ContinueFlow_();
    void NextSong_();
    void PrevSong_();
    void SeekNextMarkerRequested_();
    void SeekPrevMarkerRequested_();
    void SeekNextBarRequested_();
    void SeekPrevBarRequested_();
    // Fades: the player calls back on its own thread when a fade ends.
    void Fade_(int fadeTimeMs);
    void FadeTo_(int fadeTimeMs, double targetVolumerPercent);
    void FadeToStop_(int fadeTimeMs);
    void FadeComplete_(bool gotoNextSong);
    void JumpToBar_(QString barNum);
    void JumpToBarStartRequested();
    void JumpPlayheadByTicks_(int tickDelta);
    void ZoomInRequested_();
    void ZoomOutRequested_();
    void onSelectAllRequested_();

    // A song's attacca state changed in the song list.
    void onAttaccaStageChanged(std::string songNum, std::uint8_t state);

    // The edit page: a row picked in a side list is highlighted on the
    // timeline and the other list cleared; an item picked on the timeline
    // shows its row.
    void onEventItemChanged(EventInfoItem item);
    void onMarkerItemChanged(MarkerInfoItem item);
    void onKivoEditSelectedExternally(const cmn::KivoEvent* kivoEvent);
    // A region dragged on the timeline, kept inside its song and handed to
    // the change-log editor; a refused move springs the region back.
    void onKivoEditDragged(const cmn::KivoEvent* kivoEvent, int start, int end, bool adjustLeft, bool adjustRight);
    void onEditDoubleClicked();
    // Opens the edit tool for the event's code.
    void onEditButton(const cmn::KivoEvent* kivoEvent);
    // A tool changed an existing event: the edit page follows.
    void onEditValueUpdated();

    // Change-log versions: each reports its failure and keeps the edits.
    void onSaveButton();
    void onSaveAndUploadButton();
    void GetLatestLogClicked_();
    void ShowChangelogManager_();
    void ChangelogLocalSelected_(int index);
    void ChangelogServerSelected_(int index);
    void ChangelogManagerClosing_();

    // A new MIDI Manager replaces the one before; nothing opens without a show.
    void ShowMidiManager_();
    // Audio output and output paths.
    void ShowAudioManager_();
    void onAudioSettingsUpdated();
    void ShowOutputPaths_();
    void onAddOutputhPath(CL::OutputPath path);
    void onRemoveOutputhPath(CL::OutputPath path);
    void ShowOscManager_();

private:
    void LoadCurrentShow();
    void ReleaseShow();
    void ShutDownPlayer();
    void CreateShowObjects();
    void ApplyGeneralSettings();
    void ShowRehearsalNotice();
    void ShowPerformanceEssentials(bool fromMenu);
    QString GetGeneralSettingsPath() const;
    QObject* View() const { return GetQmlObject(); }
    void ShowFlowControl(int value, QString text);
    // Once per text and show load; see ShowManager::ShowPlayerWarning.
    void ShowPlayerWarning(const QString& text);
    static QString FlowControlColor(const QString& text);
    void OnSongLoaded(const QString& songNumber);
    void CreateTimeline();
    void CreateScoreView();
    void CreateEditController();
    void CreateChangelogVersions();
    void ConnectEditBar(Qt::ConnectionType unique);
    void ConnectEditPage(Qt::ConnectionType unique);
    void ForwardSongToEditController(const QString& songNumber);
    // False when the timeline could not take the song (it stays on the
    // song before; the failure is shown).
    bool ForwardSongToTimeline(const QString& songNumber);
    void InvokeBannerFunction(const char* name);
    void InvokeTimelineFunction(const char* name);
    void CreateEditTools();
    void ConnectEditTools(Qt::ConnectionType unique);
    void ConnectOscWiring();
    void CreateOutputPaths();
    // The About window's and the menu's web links that no browser took.
    void ConnectLinkFailures();

    std::atomic<bool> ready_{false};
    kivo::PlayerFactory* product_ = nullptr;
    MessageDialogHolder dialog_;
    std::shared_ptr<Interface> player_;
    std::shared_ptr<kivo::ShowManager> showModel_;
    std::unique_ptr<ExportManager> exporter_;
    // Shared with the controllers of the edit page.
    std::shared_ptr<EditModel> editModel_;
    std::shared_ptr<kivo::CurrentShow> currentShow_;
    std::unique_ptr<AboutWindowController> about_;
    std::unique_ptr<ResponsiveMenuController> menu_;
    // Replaced at every song change.
    std::unique_ptr<MixerController> mixer_;
    // Wraps the view's timelineControl; made by every show load.
    std::unique_ptr<TimelineController> timeline_;
    // Wraps the view's editPanelControl and holds the timeline: made after
    // it and let go before it.
    std::unique_ptr<EditController> editController_;
    // Holds the edit controller: made after it and let go before it.
    std::unique_ptr<ChangelogVersions> versions_;
    // Holds the tools, which hold the player and the edit controller: let go
    // before either.
    std::unique_ptr<EditToolDispatch> tools_;
    std::unique_ptr<ScoreViewController> scoreView_;
    std::unique_ptr<OutputRouting> outputs_;
    std::string showFolder_;
    std::string userFolder_;
    notify::EventObserver eventObserver_;
    Permissions permissions_;
    // Whether the timeline's items and the edit page of the loaded show were
    // last rebuilt for the permission now held.
    bool permissionBuilt_ = false;
    std::unique_ptr<OscWiring> osc_;
    // The player's reports on their way to the view, the frequent ones one
    // per frame.
    std::unique_ptr<PlayerEventCoalescer> playerReports_;
    std::shared_ptr<kivo::AppSettings> settings_;
    QString showName_;
    ReadOnlyQuery readOnlyQuery_;
    // Manager windows go here when replaced; declared before their holders.
    RetiredControllers retiredManagers_;
    ControllerHolder<MidiManagerController> midiManager_;
    ControllerHolder<OscManagerController> oscManager_;
};

} // namespace kivo::qt
