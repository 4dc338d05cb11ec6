#pragma once

#include "stretch/mix_stretcher.h"

#include <semaphore.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace kivo::player {

// Stretchers made and freed on a thread of their own, handed to and from the
// render thread without a lock. Making one (megabytes, many allocations) on
// the render thread held it up for 20 ms and more at a jump, and a malloc
// there can wait on a lock a thread at normal priority holds.
class StretcherPool
{
public:
    StretcherPool();
    ~StretcherPool();
    StretcherPool(const StretcherPool&) = delete;
    StretcherPool& operator=(const StretcherPool&) = delete;

    void Start();
    void Stop();

    // The render thread: how many spare stretchers to keep on hand, at this
    // rate and these settings.
    void Want(unsigned rate, unsigned spares, double timeRatio, double pitchScale);
    // The engine's thread, before it hands over a path that starts
    // stretched: one on hand now, made here if the pool's thread has none yet.
    void Stock(unsigned rate, double timeRatio, double pitchScale);
    // The render thread: a spare one made at rate, or null.
    std::unique_ptr<MixStretcher> Take(unsigned rate);
    // The render thread: a spare one at rate is on hand.
    bool Holds(unsigned rate) const;
    // The render thread: one no longer played, kept as a spare or freed aside.
    void Give(std::unique_ptr<MixStretcher> stretcher);

    static constexpr unsigned maxSpares = 2;

private:
    struct Wish
    {
        unsigned rate = 0;
        unsigned spares = 0;
        double timeRatio = 1.0;
        double pitchScale = 1.0;
    };
    void Run();
    void Notify();
    Wish Wished() const;
    unsigned Spares() const;

    static constexpr size_t slotCount = 4;
    std::array<std::atomic<MixStretcher*>, slotCount> spare_{};
    std::array<std::atomic<MixStretcher*>, slotCount> retired_{};
    // The render thread's wish, published with a sequence count.
    std::atomic<unsigned> wishRate_{0};
    std::atomic<unsigned> wishSpares_{0};
    std::atomic<double> wishRatio_{1.0};
    std::atomic<double> wishPitch_{1.0};
    std::atomic<uint64_t> wishSequence_{0};
    Wish told_; // the render thread's last, to post only changes

    sem_t wake_;
    std::atomic<bool> pending_{false};
    std::atomic<bool> running_{false};
    std::thread thread_;
};

} // namespace kivo::player
