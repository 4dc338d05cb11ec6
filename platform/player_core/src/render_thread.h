#pragma once

#include "audio_renderer.h"
#include "audio_ring.h"

#include "kivo_player_core/clock.h"

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kivo::player {

// Renders ahead of the device into a lock-free ring. The device callback
// only copies from the ring and ramps gains: it never allocates, locks,
// waits or reads files. Each callback tells the render thread when its
// frames are heard, so that the path is placed on the engine's clock.
class RenderThread
{
public:
    explicit RenderThread(std::shared_ptr<Clock> clock);
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    void Start();
    void Stop();

    void SetSnapshot(AudioRenderer::Snapshot snapshot);
    void SetMaster(float gain) { master_.store(gain, std::memory_order_relaxed); }
    void SetDeviceLatencyFrames(unsigned frames) { deviceLatency_.store(frames); }

    // The device callback.
    void Callback(float* frames, unsigned count, unsigned rate);

    // Peak since the last call, thousandths of full scale.
    int TakeLevel() { return level_.exchange(0); }
    // From a frame rendered now to the moment it is heard; 0 before the first callback.
    int64_t LatencyNs() const;
    // The device's rate, 0 before its first callback.
    unsigned Rate() const { return rate_.load(); }
    // The ring holds what it should and the last snapshot is rendered (for test outputs).
    bool Filled() const;

private:
    void Run();
    void Fill();
    unsigned Target() const;
    int64_t HeardAt(uint64_t index, unsigned rate) const;

    std::shared_ptr<Clock> clock_;
    AudioRing ring_{8192};
    AudioRenderer renderer_;
    std::vector<float> block_;

    std::mutex mutex_; // the snapshot, between the engine and the render thread
    AudioRenderer::Snapshot snapshot_;
    std::atomic<uint64_t> posted_{0};
    std::atomic<uint64_t> rendered_{0};

    std::thread thread_;
    std::atomic<bool> running_{false};
    sem_t wake_;
    std::atomic<bool> wakePending_{false};

    // Written by the callback only.
    std::atomic<unsigned> rate_{0};
    std::atomic<unsigned> callbackFrames_{0};
    std::atomic<uint64_t> mapSequence_{0};
    std::atomic<uint64_t> mapIndex_{0};
    std::atomic<int64_t> mapNs_{0};
    std::atomic<int> level_{0};
    std::atomic<uint64_t> underruns_{0};
    uint64_t staleSeen_ = 0;
    int staleFade_ = 0;
    float masterFrom_ = 1.0f;

    // Written by the render thread.
    std::atomic<uint64_t> staleBefore_{0};
    unsigned renderedRate_ = 0;

    std::atomic<float> master_{1.0f};
    std::atomic<unsigned> deviceLatency_{0};
};

} // namespace kivo::player
