#pragma once

#include "kivo_player_core/midi_types.h"
#include "kivo_player_core/player_options.h"
#include "kivo_player_core/show_data.h"

#include "kit/numeric_string_compare.h"
#include "kivo_core/change_log_fixes.h"
#include "kivo_core/editor.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/network_path.h"
#include "kivo_core/output_path.h"
#include "kivo_core/song_log.h"
#include "kivo_core/timeline.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kivo {
class PlayerOscCallback;
namespace player {
class Engine;
class MidiInput;
} // namespace player

// The show's director data: an opaque block the web service checks on upload.
struct DirectorData
{
    std::vector<std::uint8_t> data;
};
} // namespace kivo

// The player core of one show: loads the show folder's "show.json" and its
// newest change log, plays the songs on its engine thread and reports
// playback events through the process-wide event bus (notify::EventObserver).
// Every operation is safe from any thread. Failures throw standard exceptions.
class Interface
{
public:
    using SongNameMap = std::map<std::string, std::string, kit::NumericStringCompare>;
    using EventList = std::vector<std::unique_ptr<cmn::KivoEvent>>;

    // Throws kivo::player::ShowFileError for a missing or bad show file and
    // CL::ChangeLogVersionError for a change log newer than this build reads.
    Interface(const std::string& showFolder, const std::string& dataFolder,
              std::shared_ptr<kivo::PlayerOscCallback> oscCallback);
    Interface(const std::string& showFolder, const std::string& dataFolder,
              std::shared_ptr<kivo::PlayerOscCallback> oscCallback, kivo::player::PlayerOptions options);
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    // --- virtual operations, in slot order
    virtual ~Interface();
    // Throws std::runtime_error when a named device does not open; the
    // default device plays then.
    virtual void SetOutputDeviceUid(const char* uid);
    virtual void SetVolume(double linear, kivo_audio::VolumeType type);
    virtual SongNameMap GetSongNamesBySongNumber() const;
    virtual void SetOscControlDefaultPort(unsigned short port);
    virtual void DoOscProcessing(bool on);
    // Opens the MIDI source; throws std::out_of_range or std::runtime_error.
    virtual void SetMidiSource(std::uint8_t index);

    // --- transport (virtual, like the seeks, fades and song queries the main
    // window drives, so that a stand-in player can take the engine's place)
    virtual void Play();
    virtual void Pause(bool fadeCompleted);
    virtual void Continue();
    virtual void Stop();
    virtual void FlowControlExit();
    virtual bool NextSong();
    virtual bool PrevSong();
    virtual bool GetIsPlaying() const;
    virtual bool GetIsPaused() const;
    virtual bool GetIsFaded() const;
    virtual bool IsStopped() const;

    // --- fades; done runs on a player thread when the fade ends
    virtual void Fade(std::function<void()> done, float seconds);
    // targetGain is a linear factor of the output volume (1.0 unchanged).
    virtual void FadeTo(std::function<void()> done, float seconds, float targetGain);
    virtual void CancelFade();

    // --- position
    virtual std::uint32_t GetTickIndex() const;
    virtual void Seek(std::uint32_t tick);
    virtual bool SeekToBar(const std::string& bar);
    virtual void SeekToNextMeasure();
    virtual void SeekToPreviousMeasure();
    virtual void SeekRight();
    virtual void SeekLeft();
    // Throws std::invalid_argument for a song the show does not have.
    void LoadSong(const std::string& songNumber);
    void LoadSongAtTime(const std::string& songNumber, std::uint32_t tick);
    std::pair<std::string, std::uint32_t> LookupPage(int page) const;

    // --- songs ("" names the current song)
    virtual std::string GetCurrentSongNumber() const;
    bool SongExists(const std::string& songNumber) const;
    std::string GetActualSongNumber(const std::string& songNumber) const;
    std::uint32_t GetSongLength(const std::string& songNumber) const;
    std::uint32_t GetSongStartTickIndex(const std::string& songNumber) const;
    virtual std::uint32_t GetSongAudioStartTick(const std::string& songNumber) const;
    virtual std::uint32_t GetSongAudioEndTick(const std::string& songNumber) const;
    virtual std::uint32_t GetCurrentStartTickIndex() const;
    virtual std::uint32_t GetMinStartTickIndex() const;
    std::uint8_t GetAttacca(const std::string& songNumber) const;
    virtual void SetAttacca(const std::string& songNumber, std::uint8_t state);

    // --- bars and beats of the current song unless a song is named
    // "<bar>.<beat>" of the meter's beat at or before the tick, whatever
    // click is in force.
    std::string GetBarString(std::uint32_t tick) const;
    std::string GetBarString(const std::string& songNumber, std::uint32_t tick) const;
    TL::BarsBeats GetBarBeatByTick(std::uint32_t tick, bool clickEdited = true, bool barLine = false) const;
    TL::BarsBeats GetBarBeatLeftByTick(std::uint32_t tick, bool clickEdited = true) const;
    TL::TimelineSequence<TL::BarsBeats> GetBarsBeats(const std::string& songNumber, bool clickEdited = true) const;
    virtual std::uint32_t GetAvailableShiftAfterBarBeat(std::uint32_t tick, bool clickEdited = true) const;
    std::vector<int> GetClickValues(std::uint32_t start, std::uint32_t end) const;
    TL::Timeline GetTimeline() const;
    CL::SongLog GetSongLog() const;
    EventList GetMarkers(const std::string& songNumber) const;
    EventList GetChangeLogPanelEvents() const;
    // Songs in the order the song list shows them (2 before 10).
    using SongEventMap = std::map<std::string, EventList, kit::NumericStringCompare>;
    SongEventMap GetMarkersForAllSongs() const;
    SongEventMap GetChangeLogPanelEventsForAllSongs() const;

    // --- change log
    CL::Editor* GetChangeLogEditor();
    // Writes "<base>-<major>.<minor>.logdata" in the show folder; returns its path.
    std::string SaveChangelog(std::uint16_t major, std::uint16_t minor);
    void LoadNewChangeLog();
    // Takes back the last save while the change log still names its file:
    // the file goes, and the file name, version and time are those from
    // before it; the edits stay. False, and nothing changed, otherwise.
    bool WithdrawLastSave();
    std::string GetChangelogFilename() const;
    void SetChangelogFilename(const std::string& fileName);
    std::string GetLogVersion() const;
    std::string GetModifiedClickEditLog() const;
    std::string GetTempoScaleWarnings() const;
    // The change logs skipped at start because they do not read, one line each.
    std::string GetChangeLogWarnings() const;
    int GetInvertedLoopEventCount() const;
    std::string GetInvertedLoopEventDescription() const;
    kivo::DirectorData GetDirectorData() const;

    // --- networks and output paths
    CL::NetworkPathVectorT GetNetworks() const;
    CL::NetworkPath GetNetwork(const std::string& networkId) const;
    std::map<std::string, CL::OutputPath> GetOutputPathMap() const;
    void onAddOutputhPath(const CL::OutputPath& path);
    void onRemoveOutputhPath(const CL::OutputPath& path);
    // Which of this machine's audio devices each output path plays on (path
    // identifier to device identifier, empty for the default device). The
    // choice belongs to the machine, not to the change log: a read-only log
    // takes it too.
    void SetOutputPathDevice(const std::string& pathId, const std::string& deviceUid);
    void RemoveOutputPathDevice(const std::string& pathId);
    std::map<std::string, std::string> GetOutputPathDevices() const;

    // --- audio
    double GetVolume() const;
    std::string GetOutputDeviceUid() const;
    void SetTempoScale(double factor);
    void SetTransposition(int semitones);
    void UpdateOnce();

    // --- MIDI remote control
    std::map<std::uint8_t, std::string> GetCommandNames() const;
    std::map<std::uint8_t, midi_commands::LearnedCommand> GetLearnedCommands() const;
    bool IsMidiCommandLearning(std::uint8_t commandId) const;
    std::vector<int> GetAllowedCommandStatuses() const;
    void SetMidiCommand(std::uint8_t commandId, std::uint8_t status, std::uint8_t channel, std::uint8_t note);
    void LearnMidiCommand(std::uint8_t commandId);
    std::vector<MidiEndPoint> GetMidiSources() const;
    bool HasMidiSource() const;
    std::uint8_t GetConnectedSourceIndex() const;

    // Stops the engine after the callbacks in flight; idempotent.
    void Shutdown();

protected:
    kivo::player::Engine& engine() const { return *engine_; }
    std::shared_ptr<kivo::PlayerOscCallback> oscCallback() const { return oscCallback_; }
    std::atomic<bool> oscProcessing_{false};

private:
    size_t SongIndex(const std::string& songNumber) const;
    void ApplyChangeLogLocked();
    void RouteOutputPaths();
    void SetSongFramesLocked();
    void OnMidiMessage(const std::vector<std::uint8_t>& message);
    void RunMidiCommand(std::uint8_t command);
    void SaveMidiCommandsLocked() const;
    void LoadMidiCommands();
    void OnOscCue(size_t songIndex, size_t cue);

    std::string showFolder_;
    std::string dataFolder_;
    std::shared_ptr<kivo::PlayerOscCallback> oscCallback_;
    kivo::player::ShowData show_;

    mutable std::recursive_mutex mutex_;
    CL::Editor editor_;
    std::string changeLogFile_;
    // What the last save replaced, for WithdrawLastSave.
    struct BeforeSave
    {
        std::string savedFile;
        std::string file;
        cmn::KIVOVersion version;
        std::uint32_t modificationTime = 0;
    };
    std::optional<BeforeSave> beforeSave_;
    std::vector<std::vector<CL::Osc>> cues_;
    std::string modifiedClickLog_;
    std::string tempoScaleWarnings_;
    std::string changeLogWarnings_;
    int invertedLoopCount_ = 0;
    // Ids the editor gave anew to the loaded log's events.
    std::vector<CL::ChangeLogFix> idFixes_;
    std::string invertedLoopDescription_;

    mutable std::mutex routingMutex_;
    std::map<std::string, std::string> pathDevices_;

    mutable std::mutex midiMutex_;
    std::unique_ptr<kivo::player::MidiInput> midi_;
    std::map<std::uint8_t, midi_commands::LearnedCommand> learned_;
    int learning_ = -1;
    int connectedSource_ = -1;

    std::unique_ptr<kivo::player::Engine> engine_;
    std::once_flag shutdown_;
};
