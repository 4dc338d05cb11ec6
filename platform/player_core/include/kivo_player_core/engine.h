#pragma once

#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/clock.h"
#include "kivo_player_core/show_data.h"
#include "kivo_player_core/song_plan.h"
#include "kivo_player_core/song_timing.h"

#include "kivo_core/player_event_kind.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kivo::player {

class RenderThread;
class StemStreamer;
struct Route;
class SongStems;
class EffectBank;
struct EffectCues;
class PathOutputs;

// The playback engine: one thread keeps the position on a clock, applies the
// song plans as it plays and reports what happens through the hooks, always
// from its own thread and never while its lock is held. Every operation is
// safe from any thread, including from inside a hook.
class Engine
{
public:
    // Event kinds, numbered like the player's event table (0..21), then
    // the warnings (22): what cannot be played as the show asks, said once.
    enum Kind : int {
        Started = 0, Stopped, Paused, Fading, FlowControl, Key, Tempo, Meter, Transposition, TempoScaleText,
        BarBeat, Marker, Page, Playhead, SongTitle, SongLoaded, MidiLearned, MidiCancelled, MidiActivity,
        VampOn, VampOff, Level, Warning
    };

    struct Hooks
    {
        std::function<void(int kind, int value, const std::string& text)> publish;
        std::function<void(size_t songIndex, size_t cue)> oscCue;
        std::function<std::string(int sharpsFlats, int mode)> keyName;
    };

    struct TrackState
    {
        uint16_t id = 0;
        bool muted = false;
        bool soloed = false;
        bool mutedByOtherSolo = false;
        uint8_t volume = 100;
        uint8_t pan = 64;
        uint8_t program = 0;
    };

    // An output path and the device it plays on (empty: the main output).
    struct OutputPathDevice
    {
        std::string id;
        std::string name;
        std::string device;
    };
    using OutputFactory = std::function<std::unique_ptr<AudioOutput>()>;

    // pathOutputs makes the outputs of the paths' devices (empty: the
    // machine's audio system).
    Engine(ShowData show, std::string showFolder, std::vector<SongPlan> plans, Hooks hooks,
           std::shared_ptr<Clock> clock, std::unique_ptr<AudioOutput> audio, OutputFactory pathOutputs = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts the thread and reports the first song (loaded, title, state).
    void Start();
    // Stops the thread after the hooks in flight; idempotent. From inside a
    // hook it stops the audio and leaves the thread to end on its own.
    void Shutdown();
    // Engine threads still running in this process (they may outlive an
    // engine destroyed from its own hook by a moment).
    static int RunningThreads();
    // Decoded stem samples held by all engines: each streams the current
    // song and the next one of an attacca run-on through bounded buffers.
    static size_t DecodedSamples();
    // The most held since the last call, and the times a stem was needed
    // before it was decoded.
    static size_t TakePeakDecodedSamples();
    static uint64_t StemUnderruns();
    // Device callbacks that found less rendered than they asked for.
    static uint64_t RingUnderruns();
    // Device callbacks that rendered for a render thread that woke too late.
    static uint64_t CallbackRenders();
    // The latest a render thread woke after a device callback asked it to,
    // and its longest pass, in ns since the last call.
    static int64_t TakeRenderWorstWakeNs();
    static int64_t TakeRenderWorstPassNs();
    // Stretchers alive in all engines: only lanes that change tempo or
    // pitch have one.
    static int LiveStretchers();
    // Sound-effect files read, or found unreadable, by all engines.
    static uint64_t EffectFilesDone();

    // --- transport
    void Play();
    void Pause(bool fadeCompleted);
    void Continue();
    void Stop();
    void FlowControlExit();
    bool NextSong();
    bool PrevSong();
    void LoadSong(size_t index, std::optional<uint32_t> tick = std::nullopt);
    void Seek(uint32_t tick);
    bool IsPlaying() const;
    bool IsPaused() const;
    bool IsFaded() const;
    bool IsStopped() const;
    uint32_t TickIndex() const;
    size_t SongIndex() const;

    // --- fades; done runs on the engine thread when the fade ends
    void Fade(std::function<void()> done, float seconds);
    void FadeTo(std::function<void()> done, float seconds, float targetGain);
    void CancelFade();

    // --- musical settings
    void SetTempoScale(double factor);
    double GetTempoScale() const;
    void SetTransposition(int semitones);
    int GetTransposition() const;
    void UpdateOnce();
    void SetPlans(std::vector<SongPlan> plans);
    uint8_t Attacca(size_t songIndex) const;
    void SetAttacca(size_t songIndex, uint8_t state);
    std::shared_ptr<const SongTiming> Timing(size_t songIndex) const;
    // The ticks of the markers the current song plays, ascending.
    std::vector<uint32_t> MarkerTicks() const;
    const ShowData& Show() const { return show_; }

    // --- audio
    void SetVolume(double linear);
    double Volume() const;
    // False when the named device did not open and the default one (or the
    // clock alone) took over.
    bool SetOutputDevice(const std::string& uid);
    std::string OutputDevice() const;
    // The output paths and their devices, in effect from the next song load;
    // a device that did not open is tried again at each one.
    void SetOutputPaths(std::vector<OutputPathDevice> paths);
    std::vector<TrackState> Tracks() const;
    bool UpdateTrack(uint16_t id, const std::function<void(TrackState&)>& change);
    void ResetMixer();
    void SetClickVolume(uint8_t raw);
    uint8_t ClickVolume() const;
    bool AudioDeviceOpen() const { return deviceOpen_.load(); }
    // The device callback: copies what the render thread has queued;
    // streamSeconds is the device's time of the first frame (negative: none).
    void Render(float* frames, unsigned count, unsigned sampleRate, double streamSeconds = -1.0);
    // The queue ahead of the callback is full and follows the latest state
    // (for outputs that tests drive; a device never waits on it).
    bool AudioReady() const;

    // --- for the owner
    // Runs the task on the engine thread, outside the lock.
    void Post(std::function<void()> task);
    void PublishLater(int kind, int value, const std::string& text = std::string());
    bool OnEngineThread() const { return std::this_thread::get_id() == threadId_.load(); }

private:
    enum class Transport { Stopped, Playing, Paused, FadedHalt };
    // How a new anchor relates to what sounds: a jump of the path itself, a
    // path that goes on from here (tempo, edits), or a new place.
    enum class Move { Follow, Smooth, Jump };
    enum class Hold { None, Caesura, Skip };
    struct Trigger
    {
        uint32_t tick;
        int order;
        int type;
        size_t index;
    };
    struct Event
    {
        int kind;
        int value;
        std::string text;
    };
    struct FadeState
    {
        bool active = false;
        int64_t startNs = 0;
        int64_t durationNs = 0;
        float from = 1.0f;
        float to = 0.0f;
        bool haltAtEnd = false;
        std::function<void()> done;
    };
    struct LoopState
    {
        int type = 0;
        size_t index = 0;
        int passes = 0;
        bool exit = false;
    };
    // Where the look-ahead of the played path stands.
    struct RouteWalk
    {
        uint32_t tick = 0;
        size_t cursor = 0;
        std::vector<LoopState> loops;
        double seconds = 0;
        bool beatAtFrom = false;
    };

    void Run(const std::atomic<bool>& alive);
    bool OpenOutput(AudioOutput& output, const std::string& uid);
    void RebuildTimingsLocked();
    void BuildTriggersLocked();
    // --- what the queries read without the lock (engine_queries.cpp)
    struct PositionView;
    struct SettingsView;
    PositionView PositionViewLocked() const;
    void PublishPositionLocked();
    void PublishSettingsLocked();
    uint8_t AttaccaLocked(size_t songIndex) const;
    static std::vector<Trigger> TriggersOf(const SongData& song, const SongPlan& plan, const SongTiming& timing);
    // What a song change prepares before it takes the lock.
    struct PreparedSong
    {
        std::shared_ptr<const SongTiming> timing;
        std::vector<Trigger> triggers; // the song's; after the load, the ones it replaced
        std::shared_ptr<SongStems> stems; // when it had none
    };
    std::shared_ptr<SongStems> MakeStems(size_t index, const SongTiming& timing) const;
    void LoadSongLocked(size_t index, std::optional<uint32_t> tick, bool keepPlaying, int64_t atNs,
                        PreparedSong* prepared = nullptr);
    uint32_t PositionLocked(int64_t now) const;
    int64_t TimeOfTickLocked(uint32_t tick) const;
    void AnchorLocked(uint32_t tick, int64_t at, Move move);
    void ResyncLocked();
    void FollowHeardLocked();
    int64_t LatencyNs() const;
    void BuildRouteLocked();
    void ExtendRouteLocked(int64_t now);
    void AdvanceLocked(int64_t now);
    bool HandleTriggerLocked(const Trigger& t, int64_t at);
    void SongEndLocked(int64_t at);
    void SeekLocked(uint32_t tick, int64_t now);
    void StopLocked(int64_t now);
    void PublishStateLocked(uint32_t tick);
    void PublishBeatLocked(uint32_t tick);
    void SetFlowLocked(const std::string& text, int value);
    void ProcessFadeLocked(int64_t now);
    int64_t NextDueLocked(int64_t now) const;
    void QueueLocked(int kind, int value, const std::string& text = std::string());
    void WakeLocked();
    std::string TempoTextLocked(uint32_t tick) const;
    int TranspositionAtLocked(uint32_t tick) const;
    int NextPlayableSongLocked(size_t from, int step) const;
    void FillRenderSnapshotLocked();
    std::shared_ptr<SongStems> StemsOfLocked(size_t index);
    void StreamSongsLocked(bool always);
    void OpenPathOutputsLocked();

    ShowData show_;
    std::string showFolder_;
    Hooks hooks_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<AudioOutput> audio_;
    std::unique_ptr<RenderThread> render_;
    std::unique_ptr<PathOutputs> paths_; // feeds on render_
    std::vector<OutputPathDevice> outputPaths_;
    std::vector<std::string> busPaths_; // the paths whose device is open
    bool pathsOpen_ = false;            // once the main output has opened, at its rate
    std::atomic<unsigned> mainRate_{0};

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::mutex lifeMutex_;
    std::thread thread_;
    std::atomic<std::thread::id> threadId_{};
    bool started_ = false;
    bool quit_ = false;
    bool wake_ = false;
    std::atomic<bool> deviceOpen_{false};
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

    std::vector<SongPlan> plans_;
    std::vector<std::shared_ptr<const SongTiming>> timings_;
    std::vector<std::vector<TrackState>> tracks_;
    std::vector<uint8_t> attacca_;
    double tempoScale_ = 1.0;
    int transposition_ = 0;
    double volume_ = 1.0;
    uint8_t clickVolume_ = 100;
    std::string outputDevice_;

    // Written under the lock; the state queries read them without it, so
    // that they never wait on a song change.
    std::atomic<size_t> song_{0};
    std::atomic<Transport> transport_{Transport::Stopped};
    std::vector<Trigger> triggers_;
    size_t cursor_ = 0;
    Hold hold_ = Hold::None;
    size_t holdIndex_ = 0;
    uint32_t position_ = 0; // while not advancing
    uint32_t anchorTick_ = 0;
    int64_t anchorNs_ = 0;
    std::vector<LoopState> loops_;
    std::atomic<bool> faded_{false};
    float fadeGain_ = 1.0f;
    bool fadedToSilence_ = false;
    FadeState fade_;
    bool inPickup_ = false;
    std::string flowText_;
    int lastTransposition_ = 0;
    int64_t lastPlayheadNs_ = 0;
    int64_t lastLevelNs_ = 0;
    int lastPage_ = -1;

    uint64_t generation_ = 0;
    bool smooth_ = false;
    bool routeDirty_ = true;
    bool beatAtAnchor_ = false; // the beat on the anchor tick sounds when play starts
    std::shared_ptr<const Route> route_;
    int64_t heardShiftNs_ = 0; // where the route is heard, against where it was placed
    RouteWalk walk_;
    std::vector<std::shared_ptr<SongStems>> stems_;
    std::vector<std::vector<std::pair<uint16_t, std::string>>> stemPaths_; // per song: track, file
    std::vector<std::function<void()>> outbox_;

    // Stems are read on a thread of their own, never under the lock.
    std::unique_ptr<StemStreamer> streamer_;
    int runOnSong_ = -1; // the next song of an attacca run-on, streamed too

    // Copies published under the lock at each change, taken without it
    // (std::atomic_load): the queries never wait on a song change.
    std::shared_ptr<const PositionView> positionView_;
    std::shared_ptr<const SettingsView> settingsView_;
    bool settingsDirty_ = true;

    // --- sound effects (engine_effects.cpp). Last, so that the bank's
    // reader, which publishes warnings, goes before what it uses.
    void PlanEffectsLocked();
    std::vector<std::shared_ptr<const EffectCues>> effectCues_; // per song
    std::set<std::string> unknownEffects_; // said once per show load
    uint64_t effectEpoch_ = 0;              // a seek, a stop or a song load silences effects
    uint64_t effectCuesVersion_ = 0;
    int64_t generationNs_ = 0;              // when the current generation began
    std::unique_ptr<EffectBank> effectBank_;
};

// The hooks' kinds go onto the event bus as they are: each is the bus's kind
// of the same value.
static_assert(Engine::Started == notify::PlayerEventId(notify::PlayerEventKind::PlaybackStarted));
static_assert(Engine::Stopped == notify::PlayerEventId(notify::PlayerEventKind::PlaybackStopped));
static_assert(Engine::Paused == notify::PlayerEventId(notify::PlayerEventKind::PlaybackPaused));
static_assert(Engine::Fading == notify::PlayerEventId(notify::PlayerEventKind::PlaybackFading));
static_assert(Engine::FlowControl == notify::PlayerEventId(notify::PlayerEventKind::StatusFlowControl));
static_assert(Engine::Key == notify::PlayerEventId(notify::PlayerEventKind::Key));
static_assert(Engine::Tempo == notify::PlayerEventId(notify::PlayerEventKind::Tempo));
static_assert(Engine::Meter == notify::PlayerEventId(notify::PlayerEventKind::Meter));
static_assert(Engine::Transposition == notify::PlayerEventId(notify::PlayerEventKind::Transposition));
static_assert(Engine::TempoScaleText == notify::PlayerEventId(notify::PlayerEventKind::TempoScale));
static_assert(Engine::BarBeat == notify::PlayerEventId(notify::PlayerEventKind::BarBeat));
static_assert(Engine::Marker == notify::PlayerEventId(notify::PlayerEventKind::Marker));
static_assert(Engine::Page == notify::PlayerEventId(notify::PlayerEventKind::PageNum));
static_assert(Engine::Playhead == notify::PlayerEventId(notify::PlayerEventKind::Playhead));
static_assert(Engine::SongTitle == notify::PlayerEventId(notify::PlayerEventKind::SongTitle));
static_assert(Engine::SongLoaded == notify::PlayerEventId(notify::PlayerEventKind::SongLoaded));
static_assert(Engine::MidiLearned == notify::PlayerEventId(notify::PlayerEventKind::LearnedMIDICommand));
static_assert(Engine::MidiCancelled == notify::PlayerEventId(notify::PlayerEventKind::MIDICommandCanceled));
static_assert(Engine::MidiActivity == notify::PlayerEventId(notify::PlayerEventKind::MidiNotification));
static_assert(Engine::VampOn == notify::PlayerEventId(notify::PlayerEventKind::VampOn));
static_assert(Engine::VampOff == notify::PlayerEventId(notify::PlayerEventKind::VampOff));
static_assert(Engine::Level == notify::PlayerEventId(notify::PlayerEventKind::StatusVolume));
static_assert(Engine::Warning == notify::PlayerEventId(notify::PlayerEventKind::Warning));
static_assert(Engine::Warning + 1 == notify::kPlayerEventKindCount);

} // namespace kivo::player
