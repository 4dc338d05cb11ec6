#pragma once

#include "render/audio_renderer.h"
#include "rings/audio_ring.h"
#include "rings/sequence_lock.h"
#include "devices/device_timeline.h"
#include "devices/path_lane.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kivo::player {

// The renderer as the render thread and the device callback share it: it
// renders chunks of the engine's state into the ring and the path lanes for
// whoever holds it (one atomic flag, so that neither waits for the other).
// The callback renders only what a late render thread left it short of, on
// the path already rendered. It keeps where a replaced path's frames end and
// where the newest path's route time 0 was placed in the ring.
class ChunkRenderer
{
public:
    static constexpr unsigned chunkFrames = 256;
    static constexpr size_t maxLanes = 8;

    // What it renders into, owned by the render thread.
    struct Parts
    {
        AudioRing& ring;
        std::array<PathLane, maxLanes>& lanes;
        const DeviceTimeline& timeline;
        const std::atomic<unsigned>& deviceLatency;
    };

    ChunkRenderer(Parts parts, std::shared_ptr<AudioRenderer> renderer);
    ChunkRenderer(const ChunkRenderer&) = delete;
    ChunkRenderer& operator=(const ChunkRenderer&) = delete;

    // Callbacks that rendered for a late render thread; whether they may
    // (tests of what is rendered ahead turn it off).
    static inline std::atomic<uint64_t> lateRenders{0};
    static inline std::atomic<bool> callbacksRender{true};

    // The flag: true when this caller now holds the renderer.
    bool Hold() { return !rendering_.exchange(true, std::memory_order_acquire); }
    void Let() { rendering_.store(false, std::memory_order_release); }
    // The callback's, with the ring short: the render thread's pass gives
    // the renderer up after its chunk in progress, and the callback waits
    // that long at most, rather than play a gap that shifts what follows.
    bool HoldForCallback();
    // The pass is asked to give the renderer up.
    bool Wanted() const { return wanted_.load(std::memory_order_relaxed); }

    // The holder's.
    AudioRenderer& Renderer() { return *renderer_; }
    // Puts a fresh renderer in, gives back the one it replaces.
    std::shared_ptr<AudioRenderer> Replace(std::shared_ptr<AudioRenderer> fresh);
    // A new device rate: what is queued is of another path, to be skipped.
    void Restart(unsigned rate);
    unsigned RenderedRate() const { return renderedRate_; }
    uint64_t RenderedGeneration() const { return renderedGeneration_; }
    bool LastSilent() const { return lastSilent_; }

    // want frames at the ring's end; placedBehindLead: the first of a new
    // path, heard from skipFrom on.
    void RenderChunk(const AudioRenderer::Snapshot& snapshot, unsigned want, unsigned rate, bool placedBehindLead,
                     uint64_t skipFrom);
    // From the device callback. The render thread's current snapshot and
    // state are read only once the renderer is held.
    void RenderLate(unsigned count, unsigned rate, const std::unique_ptr<AudioRenderer::Snapshot>& current,
                    const bool& holding, const std::atomic<bool>& resting);
    // Silence at the ring's end up to target frames ahead.
    void TopUpSilence(unsigned target);
    // Keeps where route time 0 of the rendered path lies in the ring.
    void Place();

    // Queued frames the device will play.
    unsigned Ahead() const;
    uint64_t StaleBefore() const { return staleBefore_.load(std::memory_order_acquire); }
    uint64_t SkipFrom() const { return skipFrom_.load(std::memory_order_acquire); }
    int64_t HeardAt(uint64_t index, unsigned rate) const;
    std::optional<int64_t> HeardAnchorNs(uint64_t generation, unsigned rate) const;

private:
    bool BlockSilent(unsigned count) const;

    Parts parts_;
    std::shared_ptr<AudioRenderer> renderer_;
    std::vector<float> block_;
    std::vector<float> busBlocks_;
    std::array<float*, maxLanes> buses_{};
    // Held by whoever renders: the thread's pass, or a callback it left short.
    std::atomic<bool> rendering_{false};
    std::atomic<bool> wanted_{false};

    // Written by the holder. Frames of a replaced path end at staleBefore_;
    // those from skipFrom_ on are skipped unplayed.
    std::atomic<uint64_t> staleBefore_{0};
    std::atomic<uint64_t> skipFrom_{0};
    uint64_t renderedGeneration_ = ~0ull;
    unsigned renderedRate_ = 0;
    bool lastSilent_ = false; // the last block rendered held only zeros
    SequenceLock placeLock_;
    std::atomic<uint64_t> placeGeneration_{0};
    std::atomic<uint64_t> placeIndex_{0};
    std::atomic<double> placeSeconds_{0};
    std::atomic<bool> placed_{false};
};

} // namespace kivo::player
