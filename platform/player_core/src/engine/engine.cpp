/*
 * Plays a show's songs against a clock, turning each song and its plan into a sorted list of
 * triggers and carrying them out as their times come. The position is an anchor, a tick paired
 * with the time it is heard, and other times are worked out from it through the song's timing.
 * Public calls take mutex_, change that state and hand the render thread a new snapshot; the
 * engine thread advances the same state in Run and sends queued callbacks with the mutex released.
 * The triggers are also walked ahead into a route, so the renderer knows jumps and stops before
 * the engine reaches them. Methods ending in Locked expect mutex_ to be held, and lifeMutex_,
 * which covers starting, stopping and changing the device, is taken before it.
 */
#include "kivo_player_core/engine.h"

#include "render/audio_renderer.h"
#include "effects/effect_bank.h"
#include "engine/engine_views.h"
#include "stretch/mix_stretcher.h"
#include "render/path_outputs.h"
#include "show/play_route.h"
#include "render/render_thread.h"
#include "stems/stem_streamer.h"
#include "devices/thread_priority.h"

#include <QDir>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace kivo::player {

namespace {

// Raised and lowered by the thread itself, so a thread detached by the destructor still counts
// until Run has returned.
std::atomic<int> runningThreads{0};
constexpr int64_t throttleNs = 33'000'000; // playhead and level, about 30 a second
// A running fade wakes the engine thread at least this often: 10 ms, so a fade of one second moves
// in about 100 steps.
constexpr int64_t fadeStepNs = 10'000'000;

// The order of the names matters, since OrderOf ranks the plain types by their value. A plain type
// with a value of 17 or more would reach rank 20 and no longer come before the section starts.
enum TriggerType {
    TVampEnd, TRepeatEnd, TSkipEnd, TCut, TPickupClear, TPage, TKey, TMeter, TTempo, TTranspose, TBeat,
    TMeterBeat, TMarker, TOsc, TVampStart, TRepeatStart, TSkipStart, TCaesura, TSongEnd
};

// The rank among triggers on one tick. Section ends and cuts go first, so a jump leaves before the
// page, key or beat of that tick is announced. Section starts, caesuras and the song end go last,
// after that news.
int OrderOf(int type)
{
    switch (type) {
    case TVampEnd:
    case TRepeatEnd:
        return 0;
    case TSkipEnd:
        return 1;
    case TCut:
        return 2;
    case TVampStart:
    case TRepeatStart:
    case TSkipStart:
        return 20;
    case TCaesura:
        return 21;
    case TSongEnd:
        return 22;
    default:
        // Runs from 7 for TPickupClear to 16 for TOsc, between the cuts and the section starts.
        return 3 + type;
    }
}

// One decimal, dropped when the value is within 0.05 of a whole number: 120.04 gives "120" and
// 120.06 gives "120.1".
std::string NumberText(double v)
{
    char buffer[32];
    if (std::fabs(v - std::round(v)) < 0.05)
        std::snprintf(buffer, sizeof buffer, "%.0f", v);
    else
        std::snprintf(buffer, sizeof buffer, "%.1f", v);
    return buffer;
}

} // namespace

// Prepares the songs but opens no device and starts no thread; Start does both. Without a clock
// given, a SteadyClock is used.
Engine::Engine(ShowData show, std::string showFolder, std::vector<SongPlan> plans, Hooks hooks,
               std::shared_ptr<Clock> clock, std::unique_ptr<AudioOutput> audio, OutputFactory pathOutputs)
    : show_(std::move(show))
    , showFolder_(std::move(showFolder))
    , hooks_(std::move(hooks))
    , clock_(clock ? std::move(clock) : std::make_shared<SteadyClock>())
    , audio_(std::move(audio))
    , render_(std::make_unique<RenderThread>(clock_))
    , paths_(std::make_unique<PathOutputs>(std::move(pathOutputs), *render_))
    , plans_(std::move(plans))
    , streamer_(std::make_unique<StemStreamer>())
{
    // From here on there is one plan for each song: missing plans become empty ones and surplus
    // ones are dropped, so plans_ can be indexed with a song's index.
    plans_.resize(show_.songs.size());
    for (const SongData& s : show_.songs) {
        std::vector<TrackState> tracks;
        for (const TrackData& t : s.tracks)
            tracks.push_back(TrackState{t.id, false, false, false, t.volume, t.pan, t.program});
        tracks_.push_back(tracks);
    }
    // Empty pointers for now; StemsOfLocked or LoadSong fills them when a song is needed.
    stems_.resize(show_.songs.size());
    // The stems' paths, made once: not while a song change holds the lock.
    const QDir folder(QString::fromStdString(showFolder_));
    for (const SongData& s : show_.songs) {
        std::vector<std::pair<uint16_t, std::string>> paths;
        // Tracks without an audio file get no entry. A relative file name is joined to the show
        // folder, an absolute one stays as it is.
        for (const TrackData& t : s.tracks)
            if (!t.audioFile.empty())
                paths.emplace_back(t.id, folder.filePath(QString::fromStdString(t.audioFile)).toStdString());
        stemPaths_.push_back(std::move(paths));
    }
    // The warning callback takes mutex_, so it must not be reached from code that already holds
    // it. The bank is therefore made before the lock below.
    effectBank_ = std::make_unique<EffectBank>(
        show_.soundEffects, showFolder_, [render = render_.get()] { return render->Rate(); },
        [this](const std::string& text) { PublishLater(Warning, 0, text); });
    // Undone in the destructor, before the condition variable and the mutex go.
    clock_->Attach(&cv_, &mutex_);
    std::lock_guard<std::mutex> guard(mutex_);
    RebuildTimingsLocked();
    PlanEffectsLocked();
    PublishSettingsLocked();
    PublishPositionLocked();
}

Engine::~Engine()
{
    Shutdown();
    clock_->Attach(nullptr, nullptr);
    // After Shutdown the thread is still joinable only if this runs on that very thread, where it
    // could not be joined.
    if (thread_.joinable()) {
        // Destroyed from inside one of its own hooks: the thread returns from
        // the hook, sees that the engine is gone and ends without touching it.
        alive_->store(false);
        // Destroying a std::thread that is still joinable would end the program.
        thread_.detach();
    }
}

int Engine::RunningThreads()
{
    return runningThreads.load();
}

size_t Engine::DecodedSamples()
{
    return SongStems::live.load();
}

// The next peak starts from what is decoded now rather than from zero, since those samples are
// still held.
size_t Engine::TakePeakDecodedSamples()
{
    return SongStems::peak.exchange(SongStems::live.load());
}

int Engine::LiveStretchers()
{
    return MixStretcher::live.load();
}

uint64_t Engine::RingUnderruns()
{
    return RenderThread::shortCallbacks.load();
}

uint64_t Engine::CallbackRenders()
{
    return RenderThread::lateRenders.load();
}

// Reading sets it back to zero, so a call reports the worst since the last reading, and two
// readers would take values from each other.
int64_t Engine::TakeRenderWorstWakeNs()
{
    return RenderThread::worstWakeNs.exchange(0);
}

int64_t Engine::TakeRenderWorstPassNs()
{
    return RenderThread::worstPassNs.exchange(0);
}

uint64_t Engine::StemUnderruns()
{
    return SongStems::underruns.load();
}

// Loads song 0, then starts the renderer and the outputs, and the engine thread last, so events do
// not run before there is something to play them with. The show must have at least one song. A
// second call does nothing, also after Shutdown, which leaves started_ set.
void Engine::Start()
{
    // Held while devices open, which can take time; mutex_ is taken just for the short parts that
    // touch the playing state.
    std::lock_guard<std::mutex> life(lifeMutex_);
    if (started_)
        return;
    started_ = true;
    streamer_->Start();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        LoadSongLocked(0, std::nullopt, false, clock_->NowNs());
    }
    render_->Start();
    if (audio_) {
        const bool ok = OpenOutput(*audio_, outputDevice_);
        // The null output may start well, but it does not count as an open device.
        deviceOpen_ = ok && audio_->Name() != "null";
        if (!ok) {
            // Replaced rather than dropped: without an audio_, SetOutputDevice would return early
            // and never open another device.
            audio_ = std::make_unique<NullAudioOutput>(true);
            OpenOutput(*audio_, std::string());
        }
    }
    {
        // The paths' devices follow the main output's rate.
        std::lock_guard<std::mutex> guard(mutex_);
        pathsOpen_ = true;
        OpenPathOutputsLocked();
        FillRenderSnapshotLocked();
    }
    // The thread holds its own reference to the alive flag, so it can read the flag after the
    // engine has been destroyed.
    thread_ = std::thread([this, alive = alive_] {
        pthread_setname_np(pthread_self(), "kivo-engine");
        RaiseThisThread(20); // events leave on time under load; below the audio threads
        ++runningThreads;
        Run(*alive);
        // Touches a global of this file and no member, since the engine may be gone when Run
        // returns.
        --runningThreads;
    });
}

// Can be called again, as the destructor does, and from inside a hook on the engine thread.
void Engine::Shutdown()
{
    std::unique_lock<std::mutex> life(lifeMutex_);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Run looks at quit_ between rounds: callbacks it has already taken out are still sent,
        // those left in outbox_ are not.
        quit_ = true;
        // The fade's done callback goes with it and is not called.
        fade_ = FadeState{};
        WakeLocked();
    }
    // The device, the render thread and the stem reader stop first: they call into the engine.
    if (audio_)
        audio_->Stop();
    paths_->Stop();
    render_->Stop();
    streamer_->Stop();
    // A thread cannot join itself, so a call from inside a hook leaves the join to a later call or
    // the detach to the destructor.
    if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id())
        thread_.join();
    // From inside a hook the thread ends when the hook returns; a later
    // Shutdown from another thread joins it.
}

// Used for the first output and for its replacements. The latency and the main rate are taken over
// after a successful start; a failed one leaves both as they were.
bool Engine::OpenOutput(AudioOutput& output, const std::string& uid)
{
    output.SetFilledProbe([this] { return render_->Filled(); });
    if (!output.Start(uid, [this](float* f, unsigned n, unsigned r, double t) { Render(f, n, r, t); }))
        return false;
    render_->SetDeviceLatencyFrames(output.LatencyFrames());
    mainRate_ = output.SampleRate();
    return true;
}

// ---------------------------------------------------------------- thread

void Engine::Run(const std::atomic<bool>& alive)
{
    threadId_ = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    // One round advances the state, then sends what that queued, and sleeps only when nothing was
    // left to send. After sending it begins again with a new time, as the callbacks may have taken
    // long or changed the state.
    while (!quit_) {
        const int64_t now = clock_->NowNs();
        AdvanceLocked(now);
        if (!outbox_.empty()) {
            std::vector<std::function<void()>> out;
            // Taken out whole so that the callbacks run without the mutex. A hook can then call
            // the engine, and what it queues goes out in the next round.
            out.swap(outbox_);
            lock.unlock();
            for (auto& f : out) {
                // A callback that throws a standard exception does not keep the later ones from
                // running.
                try {
                    f();
                } catch (const std::exception& e) {
                    std::cerr << "Player callback failed: " << e.what() << std::endl;
                }
                // Checked after each callback and before any member is touched, as that callback
                // may have destroyed the engine. Until here the loop uses just locals.
                if (!alive.load()) {
                    lock.release(); // the mutex went with the engine
                    return;
                }
            }
            lock.lock();
            continue;
        }
        // The mutex has been held since the state was advanced, so no wake from another thread is
        // lost by clearing the flag here. A later one sets it again and ends the wait.
        wake_ = false;
        const int64_t due = NextDueLocked(now);
        clock_->WaitUntil(lock, cv_, due, [this] { return quit_ || wake_; });
    }
}

// The flag goes with the notify so that a wake sent while the thread is busy is still seen when it
// comes to wait.
void Engine::WakeLocked()
{
    wake_ = true;
    cv_.notify_all();
}

// Queues and returns; the hook is called later by Run, without the mutex.
void Engine::QueueLocked(int kind, int value, const std::string& text)
{
    // A playhead sent for any reason restarts the throttle, so the next regular one comes 33 ms
    // after it.
    if (kind == Playhead)
        lastPlayheadNs_ = clock_->NowNs();
    outbox_.push_back([this, kind, value, text] {
        // A copy: the hook may destroy the engine and its hooks with it.
        const auto publish = hooks_.publish;
        if (publish)
            publish(kind, value, text);
    });
    WakeLocked();
}

// For callers that do not hold mutex_; with it held this would deadlock.
void Engine::PublishLater(int kind, int value, const std::string& text)
{
    std::lock_guard<std::mutex> guard(mutex_);
    QueueLocked(kind, value, text);
}

// The task runs on the engine thread, in turn with the queued events and without the mutex.
void Engine::Post(std::function<void()> task)
{
    std::lock_guard<std::mutex> guard(mutex_);
    outbox_.push_back(std::move(task));
    WakeLocked();
}

// The earliest time at which the thread has something to do. A new kind of timed work in
// AdvanceLocked needs its time here too, or it waits for some other wake.
int64_t Engine::NextDueLocked(int64_t now) const
{
    // With nothing else due the thread still wakes after one second.
    int64_t due = now + 1'000'000'000;
    const bool advancing = transport_ == Transport::Playing && hold_ == Hold::None;
    if (advancing) {
        if (cursor_ < triggers_.size())
            due = std::min(due, TimeOfTickLocked(triggers_[cursor_].tick));
        if (beatAtAnchor_)
            due = std::min(due, anchorNs_);
        due = std::min(due, lastPlayheadNs_ + throttleNs);
    }
    // The level goes on during a hold, when the playhead does not.
    if (transport_ == Transport::Playing)
        due = std::min(due, lastLevelNs_ + throttleNs);
    // The fade's end is a limit too: with 4 ms left the thread wakes after 4 ms, not after 10.
    if (fade_.active)
        due = std::min(due, std::min(now + fadeStepNs, fade_.startNs + fade_.durationNs));
    // Overdue work gives a time in the past; the result is kept after now.
    return std::max(due, now + 1);
}

// ---------------------------------------------------------------- position

uint32_t Engine::PositionLocked(int64_t now) const
{
    return PositionViewLocked().At(*timings_[song_], now);
}

// When a tick is heard if play runs straight on from the anchor. If the timing puts the tick 0.5 s
// after the anchor tick and anchorNs_ is at 10 s, the result is 10.5 s. Jumps need no care here
// because each of them sets a new anchor.
int64_t Engine::TimeOfTickLocked(uint32_t tick) const
{
    const SongTiming& t = *timings_[song_];
    return anchorNs_ + static_cast<int64_t>(std::llround((t.SecondsAt(tick) - t.SecondsAt(anchorTick_)) * 1e9));
}

// Says that the tick is heard at the time given. Move::Follow is for jumps the route already
// contains: the renderer plays them by itself, so the route stays valid. The other moves make what
// it has out of date.
void Engine::AnchorLocked(uint32_t tick, int64_t at, Move move)
{
    anchorTick_ = tick;
    anchorNs_ = at;
    position_ = tick;
    if (move != Move::Follow) {
        ResyncLocked();
        // Set after ResyncLocked, which clears it.
        smooth_ = move == Move::Smooth;
    }
}

// Starts a new generation: the route is built anew at the next FillRenderSnapshotLocked, and what
// was heard of the old generation no longer moves the anchor.
void Engine::ResyncLocked()
{
    ++generation_;
    generationNs_ = clock_->NowNs();
    smooth_ = false;
    routeDirty_ = true;
    // A waiting beat belonged to the old anchor. Play therefore sets the flag after it has
    // anchored.
    beatAtAnchor_ = false;
}

// Position and events follow the samples the device has played: the anchor
// moves to where the route is heard. Without a device the clock alone counts.
void Engine::FollowHeardLocked()
{
    const std::optional<int64_t> heard = route_ ? render_->HeardAnchorNs(generation_) : std::nullopt;
    if (!heard)
        return;
    // The shift is measured from the route's planned start, while anchorNs_ may have moved on
    // through jumps, so just the change since the last reading is added. With shifts of 20 ms and
    // then 23 ms, the second call moves the anchor by 3 ms.
    const int64_t shift = *heard - route_->anchorNs;
    anchorNs_ += shift - heardShiftNs_;
    heardShiftNs_ = shift;
}

int64_t Engine::LatencyNs() const
{
    return render_->LatencyNs();
}

// One step of the engine thread. The anchor is corrected first, as the trigger times depend on it,
// and the fade comes before the triggers, as a fade that ends in a halt must keep them from
// running.
void Engine::AdvanceLocked(int64_t now)
{
    // At rest nothing here changes what the render thread has: it is left to sleep.
    const bool moving = transport_ == Transport::Playing || fade_.active;
    FollowHeardLocked();
    ProcessFadeLocked(now);
    if (beatAtAnchor_ && transport_ == Transport::Playing && hold_ == Hold::None && now >= anchorNs_) {
        beatAtAnchor_ = false;
        PublishBeatLocked(anchorTick_);
    }
    if (transport_ == Transport::Playing) {
        // Triggers that are due, one by one, each at its own time.
        while (hold_ == Hold::None && transport_ == Transport::Playing && cursor_ < triggers_.size()) {
            // A copy, since the song end of a run-on replaces the whole list while this trigger is
            // being handled.
            const Trigger trig = triggers_[cursor_];
            const int64_t at = TimeOfTickLocked(trig.tick);
            if (at > now)
                break;
            // Moved on before handling: a jump, a seek or a new song sets the cursor itself, and
            // that must stand.
            ++cursor_;
            // Gets the trigger's own time, not now. A loop end due at 5.000 s but handled at 5.004
            // s anchors the jump at 5.000 s, so late wakes do not add up.
            HandleTriggerLocked(trig, at);
        }
        if (transport_ == Transport::Playing && hold_ == Hold::None && now - lastPlayheadNs_ >= throttleNs)
            QueueLocked(Playhead, static_cast<int>(PositionLocked(now)));
        if (transport_ == Transport::Playing && now - lastLevelNs_ >= throttleNs) {
            lastLevelNs_ = now;
            QueueLocked(Level, render_->TakeLevel(now));
        }
    }
    // Decided before the work above, so the step that stops playback or ends a fade still passes
    // its result on.
    if (moving)
        FillRenderSnapshotLocked();
}

// ---------------------------------------------------------------- triggers

void Engine::BuildTriggersLocked()
{
    triggers_ = TriggersOf(show_.songs[song_], plans_[song_], *timings_[song_]);
}

// From the song, its plan and its timing alone: built outside the lock for a song change.
std::vector<Engine::Trigger> Engine::TriggersOf(const SongData& song, const SongPlan& plan, const SongTiming& timing)
{
    std::vector<Trigger> triggers;
    auto add = [&triggers](uint32_t tick, int type, size_t index) {
        triggers.push_back(Trigger{tick, OrderOf(type), type, index});
    };
    // The clicks sound; the banner steps on the meter's beats, which a click
    // change leaves where the score has them.
    const auto& clicks = timing.Beats(true);
    const auto& beats = timing.Beats(false);
    // Held at once: a long song's million beats grown one by one were copied over and over.
    triggers.reserve(clicks.size() + beats.size() + song.pages.size() + song.keyMap.size() + song.meterMap.size()
                     + song.tempoMap.size() + plan.markers.size() + plan.oscCues.size() + plan.caesuras.size()
                     + plan.cuts.size()
                     + 2 * (plan.tempoScales.size() + plan.transpositions.size() + plan.vamps.size()
                            + plan.repeats.size() + plan.skips.size())
                     + 2);
    for (size_t i = 0; i < clicks.size(); ++i)
        add(clicks[i].tick, TBeat, i);
    for (size_t i = 0; i < beats.size(); ++i)
        add(beats[i].tick, TMeterBeat, i);
    for (size_t i = 0; i < song.pages.size(); ++i)
        add(song.pages[i].tick, TPage, i);
    // The first entry holds the key from the start and is no change; PublishStateLocked tells it
    // after a seek. The meter and tempo maps below are treated alike.
    for (size_t i = 1; i < song.keyMap.size(); ++i)
        add(song.keyMap[i].tick, TKey, i);
    for (size_t i = 1; i < song.meterMap.size(); ++i)
        add(song.meterMap[i].tick, TMeter, i);
    for (size_t i = 1; i < song.tempoMap.size(); ++i)
        add(song.tempoMap[i].tick, TTempo, i);
    // Both ends use the same type: the handler looks up the value that holds at the tick, whether
    // a range begins or ends there.
    for (size_t i = 0; i < plan.tempoScales.size(); ++i) {
        add(plan.tempoScales[i].start, TTempo, i);
        add(plan.tempoScales[i].end, TTempo, i);
    }
    for (size_t i = 0; i < plan.transpositions.size(); ++i) {
        add(plan.transpositions[i].start, TTranspose, i);
        add(plan.transpositions[i].end, TTranspose, i);
    }
    for (size_t i = 0; i < plan.markers.size(); ++i)
        add(plan.markers[i].tick, TMarker, i);
    for (size_t i = 0; i < plan.oscCues.size(); ++i)
        add(plan.oscCues[i].tick, TOsc, i);
    for (size_t i = 0; i < plan.caesuras.size(); ++i)
        add(plan.caesuras[i].tick, TCaesura, i);
    // Empty or reversed ranges are left out. A cut that ends on its own start would jump to
    // itself, and the trigger loop in AdvanceLocked would never leave.
    for (size_t i = 0; i < plan.cuts.size(); ++i)
        if (plan.cuts[i].end > plan.cuts[i].start)
            add(plan.cuts[i].start, TCut, i);
    // An empty vamp or repeat without a pass limit would also jump on the spot for ever, so these
    // need a real length too.
    for (size_t i = 0; i < plan.vamps.size(); ++i)
        if (plan.vamps[i].end > plan.vamps[i].start) {
            add(plan.vamps[i].start, TVampStart, i);
            add(plan.vamps[i].end, TVampEnd, i);
        }
    for (size_t i = 0; i < plan.repeats.size(); ++i)
        if (plan.repeats[i].end > plan.repeats[i].start) {
            add(plan.repeats[i].start, TRepeatStart, i);
            add(plan.repeats[i].end, TRepeatEnd, i);
        }
    for (size_t i = 0; i < plan.skips.size(); ++i)
        if (plan.skips[i].end > plan.skips[i].start) {
            add(plan.skips[i].start, TSkipStart, i);
            add(plan.skips[i].end, TSkipEnd, i);
        }
    // Added just when the song has a pickup, that is, audio before its start tick.
    if (song.startTick > song.audioStartTick)
        add(song.startTick, TPickupClear, 0);
    add(song.audioEndTick, TSongEnd, 0);
    // Stable, so triggers equal in tick and rank keep the order they were added in: of two
    // sections ending together the vamp comes before the repeat.
    std::stable_sort(triggers.begin(), triggers.end(), [](const Trigger& a, const Trigger& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    return triggers;
}

// The text is kept so that SeekLocked can tell whether one is still showing and must be cleared.
void Engine::SetFlowLocked(const std::string& text, int value)
{
    flowText_ = text;
    QueueLocked(FlowControl, value, text);
}

// Carries out one trigger at its time and returns true when play jumps, holds or ends there.
// ExtendRouteLocked foresees the same flow: a change to cuts, sections, holds or the song end must
// be made in both, or the sound and the position part.
bool Engine::HandleTriggerLocked(const Trigger& t, int64_t at)
{
    const SongData& song = show_.songs[song_];
    const SongPlan& plan = plans_[song_];
    // The target's own triggers are still to come, as lower_bound stops at the first of them; a
    // seek, in contrast, steps past them.
    auto jumpTo = [&](uint32_t target) {
        AnchorLocked(target, at, Move::Follow);
        cursor_ = static_cast<size_t>(
            std::lower_bound(triggers_.begin(), triggers_.end(), target,
                             [](const Trigger& tr, uint32_t tick) { return tr.tick < tick; })
            - triggers_.begin());
    };
    // Entries are filed under the type of the section's start, so the end triggers have to search
    // with that type.
    auto findLoop = [&](int type, size_t index) {
        return std::find_if(loops_.begin(), loops_.end(),
                            [&](const LoopState& l) { return l.type == type && l.index == index; });
    };

    switch (t.type) {
    // Clicks publish nothing. They are in the list because Play and BuildRouteLocked look there
    // for a beat on the tick where play starts.
    case TBeat:
        return false;
    case TMeterBeat:
        PublishBeatLocked(t.tick);
        return false;
    case TPage:
        lastPage_ = static_cast<int>(song.pages[t.index].page);
        QueueLocked(Page, lastPage_);
        return false;
    case TKey:
    case TMeter:
    case TTempo:
        if (t.type == TKey) {
            // The keyName hook is called at once, with mutex_ held, so it must not call back into
            // the engine.
            const KeyPoint k = timings_[song_]->KeyAt(t.tick);
            QueueLocked(Key, 0, hooks_.keyName ? hooks_.keyName(k.sharpsFlats, k.mode) : std::string());
        } else if (t.type == TMeter) {
            const MeterPoint m = timings_[song_]->MeterAt(t.tick);
            QueueLocked(Meter, 0, std::to_string(m.numerator) + "/" + std::to_string(m.denominator));
        } else {
            QueueLocked(Tempo, 0, TempoTextLocked(t.tick));
            // The factor as a percentage: 0.9 becomes "90%".
            QueueLocked(TempoScaleText, 0, NumberText(timings_[song_]->ScaleFactorAt(t.tick) * 100.0) + "%");
        }
        return false;
    case TTranspose: {
        const int now = TranspositionAtLocked(t.tick);
        // Where one range ends and another with the same value begins, nothing changes and nothing
        // is sent.
        if (now != lastTransposition_) {
            lastTransposition_ = now;
            QueueLocked(Transposition, now);
        }
        return false;
    }
    case TMarker:
        QueueLocked(Marker, static_cast<int>(plan.markers[t.index].tick));
        return false;
    case TOsc:
        if (hooks_.oscCue) {
            // Copied now, since song_ may have changed by the time the callback runs.
            const size_t songIndex = song_;
            const size_t cue = plan.oscCues[t.index].cue;
            // Needs no wake: this runs on the engine thread, which sends the outbox right after
            // the triggers.
            outbox_.push_back([this, songIndex, cue] { hooks_.oscCue(songIndex, cue); });
        }
        return false;
    case TPickupClear:
        if (inPickup_) {
            inPickup_ = false;
            SetFlowLocked("ClearPickupBeat", 0);
        }
        return false;
    case TCut:
        jumpTo(plan.cuts[t.index].end);
        return true;
    case TVampStart:
    case TRepeatStart: {
        const bool vamp = t.type == TVampStart;
        const PlanRange& r = vamp ? plan.vamps[t.index] : plan.repeats[t.index];
        auto it = findLoop(t.type, t.index);
        // Only the first entry makes a record. After a jump back the start trigger comes again,
        // finds the record and just shows the new count.
        if (it == loops_.end()) {
            loops_.push_back(LoopState{t.type, t.index, 1, false});
            it = std::prev(loops_.end());
            if (vamp)
                QueueLocked(VampOn, 0);
        }
        // The passes left, this one included: a value of 3 shows 3, then 2, then 1. An open-ended
        // section shows 0.
        SetFlowLocked(vamp ? "Vamp" : "Repeat", r.value > 0 ? r.value - it->passes + 1 : 0);
        return false;
    }
    case TVampEnd:
    case TRepeatEnd: {
        const bool vamp = t.type == TVampEnd;
        const int startType = vamp ? TVampStart : TRepeatStart;
        const PlanRange& r = vamp ? plan.vamps[t.index] : plan.repeats[t.index];
        auto it = findLoop(startType, t.index);
        // Without a record the start was not met, as when new plans put a section round the
        // current position; this then counts as the first pass.
        const int passes = it == loops_.end() ? 1 : it->passes;
        const bool exit = it != loops_.end() && it->exit;
        // A value of 3 jumps back after passes 1 and 2 and goes on after pass 3. A value of 0 goes
        // round until the exit flag is set.
        if (!exit && (r.value == 0 || passes < r.value)) {
            if (it == loops_.end()) {
                loops_.push_back(LoopState{startType, t.index, 1, false});
                it = std::prev(loops_.end());
            }
            // Counted before the jump, so the start trigger shows the new pass.
            ++it->passes;
            jumpTo(r.start);
            return true;
        }
        if (it != loops_.end()) {
            loops_.erase(it);
            // With the exit flag set, FlowControlExit has already sent VampOff.
            if (vamp && !exit)
                QueueLocked(VampOff, 0);
        }
        SetFlowLocked("", 0);
        return false;
    }
    case TSkipStart:
        if (findLoop(TSkipStart, t.index) == loops_.end()) {
            loops_.push_back(LoopState{TSkipStart, t.index, 1, false});
            QueueLocked(VampOn, 0);
            SetFlowLocked("Skip", 0);
        }
        return false;
    case TSkipEnd: {
        auto it = findLoop(TSkipStart, t.index);
        // FlowControlExit removes the record when it leaves a skip early and then lands on this
        // very tick. Without this test play would hold there at once.
        if (it == loops_.end())
            return false;
        // During a hold position_ keeps the place; the snapshot cues from it and FlowControlExit
        // sets off from it. The cursor is already past this trigger, so it is not met again.
        position_ = t.tick;
        hold_ = Hold::Skip;
        holdIndex_ = t.index;
        QueueLocked(Playhead, static_cast<int>(t.tick));
        return true;
    }
    // Ranks behind all but the song end, so the page, key and beat of its tick have been announced
    // before play holds.
    case TCaesura:
        position_ = t.tick;
        hold_ = Hold::Caesura;
        holdIndex_ = t.index;
        QueueLocked(VampOn, 0);
        SetFlowLocked("Caesura", 0);
        QueueLocked(Playhead, static_cast<int>(t.tick));
        return true;
    case TSongEnd:
        SongEndLocked(at);
        return true;
    default:
        return false;
    }
}

// Runs on to the next playable song when this one is marked 1. Otherwise, or with no such song
// left, play stops and goes back to the start.
void Engine::SongEndLocked(int64_t at)
{
    if (AttaccaLocked(song_) == 1) {
        const int next = NextPlayableSongLocked(song_, 1);
        if (next >= 0) {
            // The load anchors the start after the output latency, as for any seek. The anchor
            // that follows puts it back to the exact end of this song.
            LoadSongLocked(static_cast<size_t>(next), std::nullopt, true, at);
            // Its first sample follows this song's last one: no gap, no drop.
            AnchorLocked(show_.songs[static_cast<size_t>(next)].audioStartTick, at, Move::Smooth);
            return;
        }
    }
    StopLocked(at);
}

// ---------------------------------------------------------------- state

int Engine::NextPlayableSongLocked(size_t from, int step) const
{
    // Passes over songs marked 2 and gives -1 when none is left in that direction. The step must
    // not be 0, or a song marked 2 would be looked at for ever.
    int64_t i = static_cast<int64_t>(from) + step;
    while (i >= 0 && i < static_cast<int64_t>(show_.songs.size())) {
        if (attacca_[static_cast<size_t>(i)] != 2)
            return static_cast<int>(i);
        i += step;
    }
    return -1;
}

// The tempo as played: 120 at a factor of 0.9 shows as "108".
std::string Engine::TempoTextLocked(uint32_t tick) const
{
    const SongTiming& t = *timings_[song_];
    return NumberText(t.BpmAt(tick) * t.ScaleFactorAt(tick));
}

int Engine::TranspositionAtLocked(uint32_t tick) const
{
    // Summed in 64 bits: overlapping ranges must not wrap round.
    int64_t semitones = transposition_;
    // A range holds its start but not its end, so the trigger at the end already finds the value
    // that follows. An overall 2 with a range of -3 gives -1 inside it. Overlapping ranges add up.
    for (const PlanRange& r : plans_[song_].transpositions)
        if (tick >= r.start && tick < r.end)
            semitones += r.value;
    return static_cast<int>(std::clamp<int64_t>(semitones, INT32_MIN, INT32_MAX));
}

// The meter's beat, as the lists and pickers name it: a click change that
// clicks eighths still has the bar's quarters counted.
void Engine::PublishBeatLocked(uint32_t tick)
{
    const SongTiming& t = *timings_[song_];
    const int i = t.IndexAtOrBefore(tick, false);
    // Before the first beat these defaults stand and the text is "0000 01"; beat 3 of bar 12 gives
    // "0012 03".
    int bar = 0;
    uint32_t beat = 1;
    if (i >= 0) {
        bar = t.Beats(false)[static_cast<size_t>(i)].bar;
        beat = t.Beats(false)[static_cast<size_t>(i)].beat;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d %02u", bar, beat);
    QueueLocked(BarBeat, 0, text);
}

// Sends the full state for a tick, as needed where the position moves without passing the triggers
// between.
void Engine::PublishStateLocked(uint32_t tick)
{
    const SongTiming& t = *timings_[song_];
    const SongData& song = show_.songs[song_];
    const KeyPoint k = t.KeyAt(tick);
    QueueLocked(Key, 0, hooks_.keyName ? hooks_.keyName(k.sharpsFlats, k.mode) : std::string());
    QueueLocked(Tempo, 0, TempoTextLocked(tick));
    const MeterPoint m = t.MeterAt(tick);
    QueueLocked(Meter, 0, std::to_string(m.numerator) + "/" + std::to_string(m.denominator));
    // Remembered so that the transposition triggers ahead send just real changes from here.
    lastTransposition_ = TranspositionAtLocked(tick);
    QueueLocked(Transposition, lastTransposition_);
    QueueLocked(TempoScaleText, 0, NumberText(t.ScaleFactorAt(tick) * 100.0) + "%");
    PublishBeatLocked(tick);
    // The last page starting at or before the tick wins, which relies on the pages being in order
    // of tick.
    int page = -1;
    for (const PageStart& p : song.pages)
        if (p.tick <= tick)
            page = static_cast<int>(p.page);
    if (page > 0 && page != lastPage_) {
        lastPage_ = page;
        QueueLocked(Page, page);
    }
    QueueLocked(Playhead, static_cast<int>(tick));
}

// Moves within the current song and rebuilds the flow for the new place: the hold and the old
// sections go, and the sections round the tick are entered as if just begun.
void Engine::SeekLocked(uint32_t tick, int64_t now)
{
    const SongData& song = show_.songs[song_];
    // A tick in the upper half of the range is taken for a negative number: -10 arrives as
    // 4294967286 and goes to the start. Others past the end go to the end.
    if (tick > song.length)
        tick = tick >= 0x80000000u ? song.audioStartTick : song.length;
    if (hold_ != Hold::None || !loops_.empty())
        QueueLocked(VampOff, 0);
    // "ClearPickupBeat" marks a pickup that is over, not a section, so it needs no clearing.
    if (!flowText_.empty() && flowText_ != "ClearPickupBeat")
        SetFlowLocked("", 0);
    hold_ = Hold::None;
    loops_.clear();
    ++effectEpoch_;
    // What starts now is heard after the output latency, so the anchor lies that far ahead.
    AnchorLocked(tick, now + LatencyNs(), Move::Jump);
    // Triggers on the tick itself count as passed: PublishStateLocked sends their news, and the
    // loops below enter sections that start right there.
    cursor_ = static_cast<size_t>(std::upper_bound(triggers_.begin(), triggers_.end(), tick,
                                                   [](uint32_t t, const Trigger& tr) { return t < tr.tick; })
                                  - triggers_.begin());
    // Sections that hold the new position.
    const SongPlan& plan = plans_[song_];
    // Vamps, then repeats, then skips: FlowControlExit works on the last record, so this order
    // decides what it leaves first when several hold the tick.
    for (size_t i = 0; i < plan.vamps.size(); ++i)
        if (tick >= plan.vamps[i].start && tick < plan.vamps[i].end) {
            loops_.push_back(LoopState{TVampStart, i, 1, false});
            QueueLocked(VampOn, 0);
            SetFlowLocked("Vamp", plan.vamps[i].value);
        }
    for (size_t i = 0; i < plan.repeats.size(); ++i)
        if (tick >= plan.repeats[i].start && tick < plan.repeats[i].end) {
            loops_.push_back(LoopState{TRepeatStart, i, 1, false});
            SetFlowLocked("Repeat", plan.repeats[i].value);
        }
    for (size_t i = 0; i < plan.skips.size(); ++i)
        if (tick >= plan.skips[i].start && tick < plan.skips[i].end) {
            loops_.push_back(LoopState{TSkipStart, i, 1, false});
            QueueLocked(VampOn, 0);
            SetFlowLocked("Skip", 0);
        }
    const bool pickup = tick < song.startTick && song.startTick > song.audioStartTick;
    if (pickup != inPickup_) {
        inPickup_ = pickup;
        SetFlowLocked(pickup ? "Pickup" : "ClearPickupBeat", 0);
    }
    PublishStateLocked(tick);
}

// Always rewinds and sends a level of 0, but sends Stopped just when play was not stopped already.
// A running fade is dropped and its done callback is not called.
void Engine::StopLocked(int64_t now)
{
    const bool wasStopped = transport_ == Transport::Stopped;
    transport_ = Transport::Stopped;
    fade_ = FadeState{};
    faded_ = false;
    fadeGain_ = 1.0f;
    if (!wasStopped)
        QueueLocked(Stopped, 0);
    QueueLocked(Level, 0);
    SeekLocked(show_.songs[song_].audioStartTick, now);
}

// Makes a song the current one at the tick given or its audio start. song_ is set before the
// streams, path outputs, triggers and seek, which all work on the current song.
void Engine::LoadSongLocked(size_t index, std::optional<uint32_t> tick, bool keepPlaying, int64_t atNs,
                            PreparedSong* prepared)
{
    if (!keepPlaying && transport_ != Transport::Stopped) {
        transport_ = Transport::Stopped;
        QueueLocked(Stopped, 0);
    }
    // A fade does not carry over to the new song, not even in a run-on: the gain goes back to full
    // and the done callback is not called.
    fade_ = FadeState{};
    faded_ = false;
    fadeGain_ = 1.0f;
    song_ = index;
    settingsDirty_ = true; // its mixer and markers
    // No page counts as shown, so the new song's page is sent even if it has the same number.
    lastPage_ = -1;
    // Prepared stems are used only if they were made with the timing still in force and no others
    // were made meanwhile.
    if (prepared && prepared->stems && prepared->timing == timings_[index] && !stems_[index])
        stems_[index] = std::move(prepared->stems);
    // Forced, because the run-on song can be unchanged, for example none in both cases, while the
    // current song is another. It comes after the prepared stems are in place, or new ones would
    // be made here under the lock.
    StreamSongsLocked(true);
    OpenPathOutputsLocked();
    if (prepared && prepared->timing == timings_[index])
        triggers_.swap(prepared->triggers); // the old ones are freed after the lock
    else
        BuildTriggersLocked(); // the tempo or the plans changed meanwhile
    const SongData& song = show_.songs[index];
    QueueLocked(SongLoaded, 0, song.number);
    QueueLocked(SongTitle, 0, song.name);
    inPickup_ = false;
    SeekLocked(tick ? *tick : song.audioStartTick, atNs);
}

// Made at first need and kept until StreamSongsLocked retires them.
std::shared_ptr<SongStems> Engine::StemsOfLocked(size_t index)
{
    if (!stems_[index])
        stems_[index] = MakeStems(index, *timings_[index]);
    return stems_[index];
}

// From what does not change after the engine is made: outside the lock too.
std::shared_ptr<SongStems> Engine::MakeStems(size_t index, const SongTiming& timing) const
{
    // The rate is handed over as a function because it can change with the device. That function
    // holds a plain pointer to the renderer, so it must not be called once the renderer is gone.
    std::vector<SongStems::Source> sources;
    for (const auto& [track, path] : stemPaths_[index])
        sources.push_back({track, path});
    return std::make_shared<SongStems>(std::move(sources), [render = render_.get()] { return render->Rate(); },
                                       timing.AudioSecondsAt(show_.songs[index].audioStartTick), streamer_->Signal());
}

// The current song streams, and the next one of an attacca run-on so that
// its start is decoded before this one ends; the stems of other songs go.
void Engine::StreamSongsLocked(bool always)
{
    const int next = AttaccaLocked(song_) == 1 ? NextPlayableSongLocked(song_, 1) : -1;
    // Runs with each snapshot, so it returns early when the song to run on to is still the same.
    if (!always && next == runOnSong_)
        return;
    runOnSong_ = next;
    for (size_t i = 0; i < stems_.size(); ++i)
        if (i != song_ && static_cast<int>(i) != next && stems_[i])
            streamer_->Retire(std::move(stems_[i])); // freed on the reader's thread, not under the lock
    std::vector<std::shared_ptr<SongStems>> songs{StemsOfLocked(song_)};
    if (next >= 0)
        songs.push_back(StemsOfLocked(static_cast<size_t>(next)));
    streamer_->SetSongs(std::move(songs));
}

// Makes new timing objects rather than changing the old ones, which snapshots and a song load in
// progress may still hold. LoadSongLocked compares the pointers to see that the timing has
// changed.
void Engine::RebuildTimingsLocked()
{
    settingsDirty_ = true;
    timings_.clear();
    attacca_.clear();
    for (size_t i = 0; i < show_.songs.size(); ++i) {
        const SongPlan& plan = plans_[i];
        timings_.push_back(std::make_shared<SongTiming>(show_.songs[i], tempoScale_, plan.tempoScales, plan.clicks));
        // A plan's own attacca state takes the place of the song's.
        attacca_.push_back(plan.attacca ? *plan.attacca : show_.songs[i].attacca);
    }
}

void Engine::ProcessFadeLocked(int64_t now)
{
    if (!fade_.active)
        return;
    const int64_t end = fade_.startNs + fade_.durationNs;
    if (now < end && fade_.durationNs > 0) {
        // The gain moves in a straight line: from 1.0 to 0.0 over 2 s it is 0.75 after 0.5 s. A
        // fade of no length goes straight to its target below.
        const float f = static_cast<float>(now - fade_.startNs) / static_cast<float>(fade_.durationNs);
        fadeGain_ = fade_.from + (fade_.to - fade_.from) * f;
        return;
    }
    fadeGain_ = fade_.to;
    faded_ = true;
    fadedToSilence_ = fade_.haltAtEnd;
    if (fade_.haltAtEnd && transport_ == Transport::Playing) {
        // The place at the fade's end, not at now, so a late wake does not move the halt. It is
        // taken before the transport changes.
        position_ = PositionLocked(end);
        transport_ = Transport::FadedHalt;
        ResyncLocked();
        QueueLocked(Stopped, 0);
        QueueLocked(Playhead, static_cast<int>(position_));
    }
    // Goes through the outbox, so it runs without the mutex and after the Stopped event queued
    // above.
    if (fade_.done)
        outbox_.push_back(std::move(fade_.done));
    fade_ = FadeState{};
    WakeLocked();
}

// Begins a new route at the anchor. At rest or in a hold there is none, and the snapshot carries
// an empty pointer.
void Engine::BuildRouteLocked()
{
    route_.reset();
    if (transport_ != Transport::Playing || hold_ != Hold::None)
        return;
    // Play starts on a beat if Play has flagged one already passed, or if one still lies ahead on
    // the anchor's tick.
    bool beat = beatAtAnchor_;
    for (size_t i = cursor_; i < triggers_.size() && triggers_[i].tick == anchorTick_; ++i)
        beat = beat || triggers_[i].type == TBeat;
    // The walk gets copies of the cursor and the sections, so looking ahead leaves the engine's
    // own ones alone.
    walk_ = RouteWalk{anchorTick_, cursor_, loops_, 0.0, beat};
    auto route = std::make_shared<Route>();
    route->anchorNs = anchorNs_;
    route_ = std::move(route);
    // The new route starts from the present anchor, so no shift has been applied to it yet.
    heardShiftNs_ = 0;
    ExtendRouteLocked(anchorNs_);
}

// Walks the triggers ahead as the engine will meet them without the user:
// cuts and loops jump, skips and caesuras hold, the song end stops.
void Engine::ExtendRouteLocked(int64_t now)
{
    // A new object each time: the render thread may still be reading the old route, so one that
    // was handed over is not changed.
    auto route = std::make_shared<Route>(*route_);
    const SongTiming& timing = *timings_[song_];
    const SongPlan& plan = plans_[song_];
    // Looks 8 s beyond now, and the caller asks again when less than 4 s are left. The limit of 64
    // spans keeps a very short loop from holding the lock for long; the next call goes on from
    // walk_.
    const double horizon = (now - route->anchorNs) / 1e9 + 8.0;
    auto findLoop = [&](int type, size_t index) {
        return std::find_if(walk_.loops.begin(), walk_.loops.end(),
                            [&](const LoopState& l) { return l.type == type && l.index == index; });
    };
    for (int added = 0; !route->complete && added < 64 && walk_.seconds < horizon; ++added) {
        RouteSpan span;
        span.from = walk_.tick;
        span.startSeconds = walk_.seconds;
        span.beatAtFrom = walk_.beatAtFrom;
        std::optional<uint32_t> jump;
        bool ended = false;
        while (!ended) {
            // Starting on the song's last tick or after it leaves no trigger ahead, so the span
            // runs to the song's length, or stays empty, and stops.
            if (walk_.cursor >= triggers_.size()) {
                span.to = std::max(span.from, timing.Length());
                span.end = RouteSpan::Stop;
                break;
            }
            const Trigger t = triggers_[walk_.cursor++];
            auto end = [&](RouteSpan::End how, bool beatAtTo) {
                span.to = t.tick;
                span.end = how;
                span.beatAtTo = beatAtTo;
                ended = true;
            };
            switch (t.type) {
            case TCut:
                jump = plan.cuts[t.index].end;
                end(RouteSpan::Jump, false);
                break;
            case TVampStart:
            case TRepeatStart:
                if (findLoop(t.type, t.index) == walk_.loops.end())
                    walk_.loops.push_back(LoopState{t.type, t.index, 1, false});
                break;
            case TVampEnd:
            case TRepeatEnd: {
                const int startType = t.type == TVampEnd ? TVampStart : TRepeatStart;
                const PlanRange& r = t.type == TVampEnd ? plan.vamps[t.index] : plan.repeats[t.index];
                auto it = findLoop(startType, t.index);
                const int passes = it == walk_.loops.end() ? 1 : it->passes;
                const bool exit = it != walk_.loops.end() && it->exit;
                // The same test as in HandleTriggerLocked, on the walk's own copy of the sections.
                if (!exit && (r.value == 0 || passes < r.value)) {
                    if (it == walk_.loops.end()) {
                        walk_.loops.push_back(LoopState{startType, t.index, 1, false});
                        it = std::prev(walk_.loops.end());
                    }
                    ++it->passes;
                    jump = r.start;
                    end(RouteSpan::Jump, false);
                } else if (it != walk_.loops.end()) {
                    walk_.loops.erase(it);
                }
                break;
            }
            case TSkipStart:
                if (findLoop(TSkipStart, t.index) == walk_.loops.end())
                    walk_.loops.push_back(LoopState{TSkipStart, t.index, 1, false});
                break;
            case TSkipEnd:
                // Without a record the skip has been left already and play runs through.
                if (findLoop(TSkipStart, t.index) != walk_.loops.end())
                    end(RouteSpan::Hold, false);
                break;
            case TCaesura:
                // The beat of this tick is included since beats rank before a caesura and before
                // the song end. Jumps and skip ends rank ahead of the beats, so theirs is left
                // out.
                end(RouteSpan::Hold, true);
                break;
            case TSongEnd:
                end(RouteSpan::Stop, true);
                break;
            default:
                break;
            }
        }
        route->spans.push_back(span);
        // Only a jump leads to a further span. A hold or a stop ends what can be foreseen without
        // the user.
        if (!jump) {
            route->complete = true;
            break;
        }
        // Seconds add up along the route, not the score: three passes of a 2 s section start at 0,
        // 2 and 4.
        walk_.seconds = span.startSeconds + timing.SecondsAt(span.to) - timing.SecondsAt(span.from);
        walk_.tick = *jump;
        // The target tick is entered afresh, with its own beat.
        walk_.beatAtFrom = true;
        walk_.cursor = static_cast<size_t>(
            std::lower_bound(triggers_.begin(), triggers_.end(), *jump,
                             [](const Trigger& tr, uint32_t tick) { return tr.tick < tick; })
            - triggers_.begin());
    }
    route_ = std::move(route);
}

// Gives the render thread a full picture of the present state. Calls that change what is heard end
// with it, as nothing else passes the change on while the engine is at rest.
void Engine::FillRenderSnapshotLocked()
{
    const int64_t now = clock_->NowNs();
    if (routeDirty_) {
        routeDirty_ = false;
        BuildRouteLocked();
    } else if (route_ && !route_->complete && (now - route_->anchorNs) / 1e9 + 4.0 > walk_.seconds) {
        ExtendRouteLocked(now);
    }
    // Comes before the stems are read below, since it may retire some and make others.
    StreamSongsLocked(false);
    AudioRenderer::Snapshot s;
    s.advancing = transport_ == Transport::Playing && hold_ == Hold::None;
    s.cueTick = s.advancing ? anchorTick_ : position_;
    s.generation = generation_;
    s.smooth = smooth_;
    s.timing = timings_[song_];
    s.stems = stems_[song_];
    s.route = route_;
    auto mixOf = [](const std::vector<TrackState>& tracks) {
        std::vector<AudioRenderer::TrackMix> mix;
        for (const TrackState& t : tracks) {
            // A soloed track sounds even if it is also muted.
            const bool audible = t.soloed || (!t.muted && !t.mutedByOtherSolo);
            const float gain = audible ? AudioRenderer::GainOfRaw(t.volume) : 0.0f;
            // Equal-power pan, raised by the root of 2 so the middle keeps its level: a pan of 64
            // gives about 0.99 left and 1.01 right at full gain, and 0 gives 1.41 left and nothing
            // right.
            const double p = t.pan / 127.0 * 1.5707963267948966;
            mix.push_back({t.id, static_cast<float>(gain * std::cos(p) * 1.4142135623730951),
                           static_cast<float>(gain * std::sin(p) * 1.4142135623730951)});
        }
        return mix;
    };
    s.mix = mixOf(tracks_[song_]);
    // The next song of a run-on goes along with its timing, stems and mix, so its first sample can
    // follow without waiting for the engine thread.
    if (runOnSong_ >= 0) {
        const auto next = static_cast<size_t>(runOnSong_);
        s.runOn = std::make_shared<const AudioRenderer::Snapshot::RunOn>(AudioRenderer::Snapshot::RunOn{
            timings_[next], stems_[next], show_.songs[next].audioStartTick, mixOf(tracks_[next]),
            timings_[next] ? AudioRenderer::RunOnRoute(*timings_[next], show_.songs[next].audioStartTick) : nullptr});
    }
    s.click = AudioRenderer::GainOfRaw(clickVolume_) * 0.5f;
    s.fade = fadeGain_;
    s.transposition = transposition_;
    // The ranges go separately from the overall value, as the renderer works ahead and meets them
    // at other times than the engine.
    for (const PlanRange& r : plans_[song_].transpositions)
        s.transpositions.push_back({r.start, r.end, r.value});
    s.effects = effectCues_[song_];
    s.effectEpoch = effectEpoch_;
    s.paused = transport_ == Transport::Paused || transport_ == Transport::FadedHalt;
    s.changedNs = generationNs_;
    s.busPaths = busPaths_;
    PublishPositionLocked();
    if (settingsDirty_)
        PublishSettingsLocked();
    render_->SetMaster(static_cast<float>(volume_));
    // Replaced snapshots are freed on the reader's thread, as they may hold the last reference to
    // large data.
    for (auto& retired : render_->SetSnapshot(std::move(s)))
        if (retired)
            streamer_->Retire(std::shared_ptr<AudioRenderer::Snapshot>(std::move(retired)));
    render_->TakeReleased([this](std::shared_ptr<const void> item) { streamer_->Retire(std::move(item)); });
}

// ---------------------------------------------------------------- transport

void Engine::Play()
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (transport_ == Transport::Playing)
        return;
    const int64_t now = clock_->NowNs();
    // Play after a finished fade starts at full level, also after a fade to a level. A fade still
    // running is left to go on.
    if (transport_ == Transport::FadedHalt || faded_) {
        fade_ = FadeState{};
        faded_ = false;
        fadeGain_ = 1.0f;
    }
    transport_ = Transport::Playing;
    AnchorLocked(position_, now + LatencyNs(), Move::Jump);
    // Starting on a beat sounds it, unless its trigger is still ahead.
    const auto same = std::equal_range(triggers_.begin(), triggers_.end(), Trigger{position_, 0, 0, 0},
                                       [](const Trigger& a, const Trigger& b) { return a.tick < b.tick; });
    // Just the triggers the cursor has passed count; those ahead are found by BuildRouteLocked.
    // This must follow AnchorLocked, which clears the flag.
    for (auto it = same.first; it != same.second && it < triggers_.begin() + static_cast<std::ptrdiff_t>(cursor_); ++it)
        if (it->type == TBeat)
            beatAtAnchor_ = true;
    lastLevelNs_ = now;
    QueueLocked(Started, 0);
    FillRenderSnapshotLocked();
}

void Engine::Pause(bool fadeCompleted)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const int64_t now = clock_->NowNs();
    if (transport_ == Transport::Playing || transport_ == Transport::FadedHalt) {
        // Taken before the transport changes: from then on position_ holds the place, and Play
        // sets off from it.
        position_ = PositionLocked(now);
        transport_ = Transport::Paused;
        ResyncLocked();
        QueueLocked(Paused, 0);
        QueueLocked(Playhead, static_cast<int>(position_));
        QueueLocked(Level, 0);
    }
    // Resets the gain even if nothing was playing. Without it a running fade goes on during the
    // pause.
    if (fadeCompleted) {
        fade_ = FadeState{};
        faded_ = false;
        fadeGain_ = 1.0f;
    }
    FillRenderSnapshotLocked();
}

// Inside a hold or a section of a playing song this is the exit; otherwise it is Play. The lock is
// released in between because both calls take mutex_ themselves.
void Engine::Continue()
{
    bool exitFlow = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (transport_ == Transport::Playing)
            exitFlow = hold_ != Hold::None || !loops_.empty();
    }
    if (exitFlow)
        FlowControlExit();
    else
        Play();
}

void Engine::Stop()
{
    std::lock_guard<std::mutex> guard(mutex_);
    StopLocked(clock_->NowNs());
    FillRenderSnapshotLocked();
}

// Leaves a hold if there is one, else the section entered last. A plain repeat has no early exit
// and plays its passes out.
void Engine::FlowControlExit()
{
    std::lock_guard<std::mutex> guard(mutex_);
    const int64_t now = clock_->NowNs();
    const SongPlan& plan = plans_[song_];
    if (hold_ != Hold::None) {
        const Hold was = hold_;
        hold_ = Hold::None;
        // A skip held at its end has a record that goes with the hold; a caesura has none, and
        // sections round it stay.
        if (was == Hold::Skip) {
            loops_.erase(std::remove_if(loops_.begin(), loops_.end(),
                                        [&](const LoopState& l) { return l.type == TSkipStart && l.index == holdIndex_; }),
                         loops_.end());
        }
        QueueLocked(VampOff, 0);
        SetFlowLocked("", 0);
        // When not playing, Play will set the anchor from position_.
        if (transport_ == Transport::Playing)
            AnchorLocked(position_, now + LatencyNs(), Move::Jump);
        FillRenderSnapshotLocked();
        return;
    }
    if (loops_.empty())
        return;
    LoopState& inner = loops_.back();
    if (inner.type == TVampStart && !inner.exit) {
        // Play goes on to the end of the section; the flag stops the jump back there. The record
        // stays until then, as the end trigger reads the flag from it.
        inner.exit = true;
        QueueLocked(VampOff, 0);
        if (transport_ == Transport::Playing && hold_ == Hold::None)
            AnchorLocked(PositionLocked(now), now, Move::Smooth); // the path no longer loops
    } else if (inner.type == TSkipStart) {
        // Unlike a vamp, a skip is left at once, for its end. The triggers on that tick are still
        // to come, and its end trigger finds no record and does not hold.
        const uint32_t end = plan.skips[inner.index].end;
        loops_.pop_back();
        QueueLocked(VampOff, 0);
        SetFlowLocked("", 0);
        AnchorLocked(end, now + LatencyNs(), Move::Jump);
        cursor_ = static_cast<size_t>(
            std::lower_bound(triggers_.begin(), triggers_.end(), end,
                             [](const Trigger& tr, uint32_t tick) { return tr.tick < tick; })
            - triggers_.begin());
        // At rest no trigger will announce the new place, so its state is sent here.
        if (transport_ != Transport::Playing)
            PublishStateLocked(end);
    }
    FillRenderSnapshotLocked();
}

// Stops playback if it runs. Returns false, with nothing changed, when no playable song follows.
bool Engine::NextSong()
{
    std::lock_guard<std::mutex> guard(mutex_);
    const int next = NextPlayableSongLocked(song_, 1);
    if (next < 0)
        return false;
    LoadSongLocked(static_cast<size_t>(next), std::nullopt, false, clock_->NowNs());
    FillRenderSnapshotLocked();
    return true;
}

bool Engine::PrevSong()
{
    std::lock_guard<std::mutex> guard(mutex_);
    const int prev = NextPlayableSongLocked(song_, -1);
    if (prev < 0)
        return false;
    LoadSongLocked(static_cast<size_t>(prev), std::nullopt, false, clock_->NowNs());
    FillRenderSnapshotLocked();
    return true;
}

void Engine::LoadSong(size_t index, std::optional<uint32_t> tick)
{
    // An index past the last song is ignored.
    if (index >= show_.songs.size())
        return;
    // The song's triggers and stems are made outside the lock, then swapped
    // in; what they replace is freed after it.
    PreparedSong prepared;
    SongPlan plan;
    bool needsStems = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        prepared.timing = timings_[index];
        // A copy, because SetPlans may replace the plans once the lock is released.
        plan = plans_[index];
        needsStems = !stems_[index];
    }
    prepared.triggers = TriggersOf(show_.songs[index], plan, *prepared.timing);
    if (needsStems)
        prepared.stems = MakeStems(index, *prepared.timing);
    // Declared after prepared, so it is released first: the old triggers swapped into prepared are
    // freed without the lock.
    std::lock_guard<std::mutex> guard(mutex_);
    LoadSongLocked(index, tick, false, clock_->NowNs(), &prepared);
    FillRenderSnapshotLocked();
}

void Engine::Seek(uint32_t tick)
{
    std::lock_guard<std::mutex> guard(mutex_);
    SeekLocked(tick, clock_->NowNs());
    FillRenderSnapshotLocked();
}

bool Engine::IsPlaying() const
{
    return transport_ == Transport::Playing;
}

bool Engine::IsPaused() const
{
    return transport_ == Transport::Paused;
}

bool Engine::IsFaded() const
{
    return faded_;
}

bool Engine::IsStopped() const
{
    return transport_ == Transport::Stopped;
}

size_t Engine::SongIndex() const
{
    return song_;
}

// ---------------------------------------------------------------- fades

void Engine::Fade(std::function<void()> done, float seconds)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const int64_t now = clock_->NowNs();
    // Starts from the gain reached so far, so a fade that replaces another makes no step; the
    // replaced one's done callback is dropped. Negative times count as 0. This fade ends in a
    // halt, the one in FadeTo lets play go on.
    fade_ = FadeState{true, now, static_cast<int64_t>(std::max(0.0f, seconds) * 1e9), fadeGain_, 0.0f, true,
                      std::move(done)};
    QueueLocked(Fading, 0);
}

void Engine::FadeTo(std::function<void()> done, float seconds, float targetGain)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const int64_t now = clock_->NowNs();
    // A target that is not a finite number counts as full level.
    const float target = std::isfinite(targetGain) ? std::clamp(targetGain, 0.0f, 1.0f) : 1.0f;
    fade_ = FadeState{true, now, static_cast<int64_t>(std::max(0.0f, seconds) * 1e9), fadeGain_, target, false,
                      std::move(done)};
    QueueLocked(Fading, 0);
}

void Engine::CancelFade()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // After a fade to silence the next play starts at full level; a fade to
    // a level keeps the level it has reached.
    const bool toSilence = fade_.active ? fade_.haltAtEnd : (faded_ && fadedToSilence_);
    // The done callback is dropped without being called.
    fade_ = FadeState{};
    faded_ = false;
    if (toSilence)
        fadeGain_ = 1.0f;
    // Becomes an ordinary pause, so the place is kept and Continue goes on from it.
    if (transport_ == Transport::FadedHalt)
        transport_ = Transport::Paused;
    FillRenderSnapshotLocked();
}

// ---------------------------------------------------------------- settings

void Engine::SetTempoScale(double factor)
{
    // Written so that a NaN fails the test as well and is refused.
    if (!(factor > 0.05 && factor < 20.0))
        return;
    std::lock_guard<std::mutex> guard(mutex_);
    const int64_t now = clock_->NowNs();
    // Read with the old timing: after the rebuild the same elapsed time could stand for another
    // tick.
    const uint32_t pos = PositionLocked(now);
    tempoScale_ = factor;
    RebuildTimingsLocked();
    if (transport_ == Transport::Playing && hold_ == Hold::None)
        AnchorLocked(pos, now, Move::Smooth);
    else
        ResyncLocked();
    FillRenderSnapshotLocked();
}

void Engine::SetTransposition(int semitones)
{
    std::lock_guard<std::mutex> guard(mutex_);
    transposition_ = std::clamp(semitones, -24, 24);
    settingsDirty_ = true;
    FillRenderSnapshotLocked();
}

// Sends the full state again without changing it; the page goes along only if it differs from the
// last one sent.
void Engine::UpdateOnce()
{
    std::lock_guard<std::mutex> guard(mutex_);
    PublishStateLocked(PositionLocked(clock_->NowNs()));
}

void Engine::SetPlans(std::vector<SongPlan> plans)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const int64_t now = clock_->NowNs();
    // Worked out before the plans and timings change, so play stays at the same tick.
    const uint32_t pos = PositionLocked(now);
    plans_ = std::move(plans);
    plans_.resize(show_.songs.size());
    RebuildTimingsLocked();
    PlanEffectsLocked();
    // After the timings, from which the beats and clicks are taken.
    BuildTriggersLocked();
    if (transport_ == Transport::Playing && hold_ == Hold::None)
        AnchorLocked(pos, now, Move::Smooth);
    else
        ResyncLocked();
    // Triggers on the current tick count as passed, so their events are not sent a second time.
    cursor_ = static_cast<size_t>(std::upper_bound(triggers_.begin(), triggers_.end(), pos,
                                                   [](uint32_t t, const Trigger& tr) { return t < tr.tick; })
                                  - triggers_.begin());
    FillRenderSnapshotLocked();
}

void Engine::SetAttacca(size_t songIndex, uint8_t state)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // 1 runs on into the next song and 2 has the song passed over when stepping; larger values are
    // refused.
    if (songIndex < attacca_.size() && state <= 2) {
        attacca_[songIndex] = state;
        PublishSettingsLocked();
        FillRenderSnapshotLocked(); // the next song of a run-on streams from now
    }
}

// ---------------------------------------------------------------- audio

void Engine::SetVolume(double linear)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Values above 1 amplify, up to twice the level. One that is not a finite number counts as 1.
    volume_ = std::isfinite(linear) ? std::clamp(linear, 0.0, 2.0) : 1.0;
    settingsDirty_ = true;
    FillRenderSnapshotLocked();
}

// An empty uid asks for the default device. False means the named device did not open and another
// output took its place.
bool Engine::SetOutputDevice(const std::string& uid)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (uid == outputDevice_)
            return true;
        outputDevice_ = uid;
        PublishSettingsLocked();
    }
    std::lock_guard<std::mutex> life(lifeMutex_);
    // Before Start the choice is just stored, and Start opens it.
    if (!started_ || !audio_)
        return true;
    audio_->Stop();
    if (OpenOutput(*audio_, uid)) {
        deviceOpen_ = audio_->Name() != "null";
        return true;
    }
    // The chosen device is gone: the default one, else the clock alone.
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Cleared so that the same device can be chosen again; otherwise the test at the top would
        // return true without trying.
        outputDevice_.clear();
        PublishSettingsLocked();
    }
    auto system = MakeSystemAudioOutput();
    if (OpenOutput(*system, std::string())) {
        audio_ = std::move(system);
        deviceOpen_ = true;
        return uid.empty();
    }
    audio_ = std::make_unique<NullAudioOutput>(true);
    OpenOutput(*audio_, std::string());
    deviceOpen_ = false;
    return uid.empty();
}

// Applies to the current song and returns false if it has no such track. The change function runs
// with mutex_ held, so it must not call the engine.
bool Engine::UpdateTrack(uint16_t id, const std::function<void(TrackState&)>& change)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (TrackState& t : tracks_[song_])
        if (t.id == id) {
            change(t);
            // Limited after the change, whatever it wrote: the pan formula in the snapshot counts
            // on at most 127.
            t.volume = std::min<uint8_t>(t.volume, 127);
            t.pan = std::min<uint8_t>(t.pan, 127);
            t.program = std::min<uint8_t>(t.program, 127);
            settingsDirty_ = true;
            FillRenderSnapshotLocked();
            return true;
        }
    return false;
}

// Puts back the show's values for the current song; the mixers of other songs stay.
void Engine::ResetMixer()
{
    std::lock_guard<std::mutex> guard(mutex_);
    const SongData& song = show_.songs[song_];
    tracks_[song_].clear();
    for (const TrackData& t : song.tracks)
        tracks_[song_].push_back(TrackState{t.id, false, false, false, t.volume, t.pan, t.program});
    settingsDirty_ = true;
    FillRenderSnapshotLocked();
}

void Engine::SetClickVolume(uint8_t raw)
{
    std::lock_guard<std::mutex> guard(mutex_);
    clickVolume_ = std::min<uint8_t>(raw, 127);
    settingsDirty_ = true;
    FillRenderSnapshotLocked();
}

bool Engine::AudioReady() const
{
    return render_->Filled();
}

// Called by the audio output for each block. It takes none of the engine's locks, so the device
// does not wait for a song change.
void Engine::Render(float* frames, unsigned count, unsigned sampleRate, double streamSeconds)
{
    render_->Callback(frames, count, sampleRate, streamSeconds);
}

} // namespace kivo::player
