#pragma once

#include "render/audio_renderer.h"
#include "rings/audio_ring.h"
#include "render/chunk_renderer.h"
#include "render/snapshot_key.h"
#include "devices/device_burst.h"
#include "devices/device_schedule.h"
#include "devices/device_timeline.h"
#include "devices/output_limiter.h"
#include "devices/path_lane.h"
#include "stretch/stretcher_pool.h"

#include "kivo_player_core/clock.h"

#include <semaphore.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace kivo::player {

// Renders ahead of the device into a lock-free ring. The device callback
// copies from the ring and ramps gains; when the render thread woke too late
// and the ring is short, it renders the rest itself, on the path already
// rendered. It never allocates, locks, waits or reads files. The engine hands over its state without a lock the
// render thread could wait on. Each callback tells when its frames leave
// the device, so that the engine can follow the path as it is heard.
// The ring is kept deep enough for the render thread's late wake-ups on a
// loaded machine: 48 ms at real-time priority, 115 ms where the system
// refused it; beyond that, the buffers a held-up device thread owes, for it
// to catch up on. A new path (play, pause, a seek) goes in behind the short
// lead instead, and the callback skips what was queued after it.
class RenderThread
{
public:
    explicit RenderThread(std::shared_ptr<Clock> clock);
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    void Start();
    void Stop();

    // From one thread at a time (the engine's lock holder). Gives back the
    // snapshots let go of, which may hold the last reference to a song's
    // stems: for the caller to free outside its lock.
    std::array<std::unique_ptr<AudioRenderer::Snapshot>, 2> SetSnapshot(AudioRenderer::Snapshot snapshot);
    // From the same thread: hands over what the render thread let go of, to
    // be freed outside the caller's lock.
    template <class Take>
    void TakeReleased(Take take)
    {
        releases_.Drain(take);
    }
    void SetMaster(float gain) { master_.store(gain, std::memory_order_relaxed); }
    void SetDeviceLatencyFrames(unsigned frames) { deviceLatency_.store(frames); }

    // The device callback; streamSeconds is the device's time of the first
    // frame, negative when it reports none.
    void Callback(float* frames, unsigned count, unsigned rate, double streamSeconds = -1.0);

    // Output paths on devices of their own: lane k plays bus k, the stream
    // of the snapshot's busPaths[k], at the main output's frame indices.
    static constexpr size_t maxLanes = ChunkRenderer::maxLanes;
    PathLane& Lane(size_t k) { return lanes_[k]; }
    // A lane's device callback.
    void LaneCallback(size_t k, float* frames, unsigned count, unsigned rate, double streamSeconds);
    // A lane's device may pull (for test outputs).
    bool LaneFilled(size_t k) const { return Filled() && lanes_[k].Ready(); }

    // Peak since the last call, thousandths of full scale.
    // The loudest sample played since the last take, in thousandths. A take
    // with no callback since the last keeps the last level for a while (a
    // device that takes its buffers in bursts), then 0. The engine's.
    int TakeLevel(int64_t nowNs);
    // From a new path's first frame, rendered now, to the moment it is heard;
    // 0 before the first callback.
    int64_t LatencyNs() const;
    // The device's rate, 0 before its first callback.
    unsigned Rate() const { return rate_.load(); }
    // The ring holds what it should and the last snapshot is rendered (for test outputs).
    bool Filled() const;
    // When route time 0 of the path of this generation is heard, on the
    // engine's clock, from where it was rendered into the ring and when
    // those frames leave the device; empty while another path is rendered.
    std::optional<int64_t> HeardAnchorNs(uint64_t generation) const;

    // Passes of all render threads (tests: a player at rest does hardly any).
    static inline std::atomic<uint64_t> passes{0};
    // Times a callback or the engine woke a render thread (its own timed
    // looks not counted).
    static inline std::atomic<uint64_t> wakes{0};
    // Callbacks of all render threads that found the ring short.
    static inline std::atomic<uint64_t> shortCallbacks{0};
    // Callbacks that rendered for a late render thread; whether they may
    // (tests of what is rendered ahead turn it off).
    static inline std::atomic<uint64_t>& lateRenders = ChunkRenderer::lateRenders;
    static inline std::atomic<bool>& callbacksRender = ChunkRenderer::callbacksRender;
    // The latest a render thread woke after a callback asked it to, and its
    // longest pass, since the last Take (the bench sizes the depth by them).
    static inline std::atomic<int64_t> worstWakeNs{0};
    static inline std::atomic<int64_t> worstPassNs{0};
    // Runs on the render thread before (true) and after (false) each pass
    // (tests: an allocation counter); set while no render thread runs.
    static inline std::function<void(bool)> aroundPass;

private:
    void Run();
    void TellHeldUp();
    void Fill();
    std::shared_ptr<AudioRenderer> MakeRenderer();
    void StockRenderer();
    bool RenewRenderer(unsigned rate);
    bool HoldForReader(const AudioRenderer::Snapshot& snapshot);
    bool HoldForStretcher();
    bool TakeSnapshot();
    unsigned RestDepth() const;
    bool WantsWake() const;
    void AdaptAhead(unsigned got, unsigned count, unsigned rate);
    void SeeCallbackFrames(unsigned count);
    void NoteHeldUp(int64_t nowNs, unsigned count, unsigned rate);
    int64_t LateNs(int64_t nowNs, unsigned rate) const;
    unsigned Behind(int64_t nowNs, unsigned count, unsigned rate);
    void FollowGrid(bool skipped, unsigned rate);
    bool SkipBehind(unsigned frames, unsigned rate);
    void WakeUp();
    unsigned Take(float* frames, unsigned count);
    void SilenceStale(float* frames, unsigned count, uint64_t read, uint64_t stale);
    unsigned Shed(float* frames, unsigned count);
    unsigned TakenAtOnce() const;
    unsigned Lead() const;
    unsigned Depth() const;
    unsigned Owed() const;
    int64_t PlayWaitNs() const;

    std::shared_ptr<Clock> clock_;
    AudioRing ring_{32768}; // room for a deep queue and the one a new path replaces
    StretcherPool pool_;    // outlives the renderer's lanes
    ReleaseQueue releases_; // and what they let go of
    // A fresh renderer made by the engine's thread, for a new device rate:
    // the render thread takes it when spareReady_, the engine makes the next.
    std::shared_ptr<AudioRenderer> spareRenderer_;
    std::atomic<bool> spareReady_{false};
    std::array<PathLane, maxLanes> lanes_;

    // The engine's state: the newest waits in pending_, the render thread
    // takes it and gives the one it replaces back through retired_ (freed by
    // the engine, so that stems are never released on the render thread).
    std::atomic<AudioRenderer::Snapshot*> pending_{nullptr};
    std::atomic<AudioRenderer::Snapshot*> retired_{nullptr};
    std::unique_ptr<AudioRenderer::Snapshot> current_; // the render thread's
    AudioRenderer::Snapshot* toRetire_ = nullptr;
    std::atomic<uint64_t> posted_{0};
    SnapshotKey postedKey_; // the engine's
    uint64_t stockedGeneration_ = ~0ull; // the engine's
    std::atomic<uint64_t> rendered_{0};

    std::thread thread_;
    std::atomic<bool> running_{false};
    sem_t wake_;
    std::atomic<bool> wakePending_{false};
    std::atomic<int64_t> wakeAskedNs_{0};

    // Written by the callback only.
    DeviceTimeline timeline_;
    DeviceSchedule schedule_;
    DeviceBurst burst_;
    std::atomic<unsigned> rate_{0};
    std::atomic<unsigned> callbackFrames_{0};
    std::atomic<int> level_{0}; // -1: no callback since the last take
    int heldLevel_ = 0;         // the engine's
    int64_t heldLevelNs_ = 0;
    std::atomic<uint64_t> underruns_{0};
    // Callbacks that came after the device thread was held up for long (on
    // a sound server: its client thread starved), the longest, and whether
    // the render thread has said so.
    std::atomic<uint64_t> heldUps_{0};
    std::atomic<int64_t> worstHeldNs_{0};
    std::atomic<int64_t> firstHeldNs_{0};
    int64_t playedFromNs_ = 0;
    bool heldUpTold_ = false;
    std::atomic<uint64_t> demanded_{0}; // frames the device asked for
    uint64_t skipAt_ = 0;               // the replaced frames of staleSeen_ start here
    bool skipPending_ = false;
    // Callback periods a new path is queued behind: more after the ring ran
    // short, back down after a long while without.
    std::atomic<unsigned> aheadPeriods_{2};
    uint64_t framesSinceShort_ = 0;
    bool ringFilledOnce_ = false;
    uint64_t staleSeen_ = 0;
    int staleFade_ = 0;
    float masterFrom_ = 1.0f;
    OutputLimiter limiter_;
    unsigned shed_ = 0; // frames to pass over: the device fell behind the clock by them
    // Where the ring's frames leave while the device keeps time: ring frame
    // gridIndex_ at gridNs_.
    uint64_t gridIndex_ = 0;
    int64_t gridNs_ = 0;
    unsigned gridRate_ = 0;
    bool gridSet_ = false;
    int64_t lateNs_ = 0;   // how late the last callback played the ring against the grid
    unsigned lateRun_ = 0; // callbacks in a row that came late and caught nothing up
    struct Late
    {
        int64_t late = 0;
        int64_t nowNs = 0;
        unsigned count = 0;
    };
    std::array<Late, 16> lates_{}; // the last callbacks'
    size_t latesSeen_ = 0;
    std::array<float, 128> shedFade_{};

    // Written by the render thread.
    uint64_t awaited_ = ~0ull; // the path held back for its first stem chunks, since when
    int64_t awaitedSinceNs_ = 0;
    uint64_t awaitDemand_ = 0; // held back until the device has asked for this many frames

    // Nothing sounds and the snapshot does not play: the ring is kept deeper
    // in silence, and the thread sleeps until it runs down or a snapshot comes.
    std::atomic<bool> resting_{false};
    bool holding_ = false; // a new path waits for its first stem chunks, or a lane for its stretcher
    bool stretcherAwaited_ = false;
    int64_t stretcherSinceNs_ = 0;
    uint64_t stretcherDemand_ = 0;

    std::atomic<bool> realTime_{false}; // the render thread got real-time priority
    std::atomic<float> master_{1.0f};
    std::atomic<unsigned> deviceLatency_{0};
    // The renderer, shared with a callback the thread left short; after
    // what it renders into.
    ChunkRenderer chunks_;
};

} // namespace kivo::player
