/*
 * Keeps ready-made stretchers in atomic slots, so that taking or returning one needs no lock. Want
 * publishes how many are wanted and wakes Run, which frees the retired ones, trims the spares to
 * the wish and builds those still lacking. Take and Give move a pointer through a slot by
 * compare-exchange, and whoever empties a slot owns what it held. Both wake Run again once they
 * have moved one, so that the stock is evened out.
 */
#include "stretch/stretcher_pool.h"

#include <pthread.h>

#include <cerrno>

namespace kivo::player {

StretcherPool::StretcherPool()
{
    sem_init(&wake_, 0, 0);
}

StretcherPool::~StretcherPool()
{
    // The thread is joined first, as a running pass could still put a new stretcher into a slot
    // already emptied here.
    Stop();
    for (auto& slot : spare_)
        delete slot.exchange(nullptr);
    for (auto& slot : retired_)
        delete slot.exchange(nullptr);
    sem_destroy(&wake_);
}

void StretcherPool::Start()
{
    if (running_.exchange(true))
        return;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "kivo-stretchers");
        Run();
    });
}

void StretcherPool::Stop()
{
    if (!running_.exchange(false))
        return;
    // running_ is false by now, so Run leaves its loop on this wake-up instead of waiting on.
    sem_post(&wake_);
    if (thread_.joinable())
        thread_.join();
}

void StretcherPool::Notify()
{
    // Several notices before Run wakes make one post: only the first finds pending_ false.
    if (!pending_.exchange(true, std::memory_order_acq_rel))
        sem_post(&wake_);
}

void StretcherPool::Want(unsigned rate, unsigned spares, double timeRatio, double pitchScale)
{
    spares = std::min(spares, maxSpares);
    if (spares == 0) {
        timeRatio = told_.timeRatio; // settings matter only for the ones made
        pitchScale = told_.pitchScale;
    }
    // With told_ at 48000, 0 spares and ratio 1.0, a call with 48000, 0 and 1.25 ends here and
    // wakes nobody.
    if (rate == told_.rate && spares == told_.spares && timeRatio == told_.timeRatio && pitchScale == told_.pitchScale)
        return;
    told_ = Wish{rate, spares, timeRatio, pitchScale};
    wishSequence_.fetch_add(1, std::memory_order_acq_rel); // odd: being written
    wishRate_.store(rate, std::memory_order_relaxed);
    wishSpares_.store(spares, std::memory_order_relaxed);
    wishRatio_.store(timeRatio, std::memory_order_relaxed);
    wishPitch_.store(pitchScale, std::memory_order_relaxed);
    wishSequence_.fetch_add(1, std::memory_order_release);
    Notify();
}

StretcherPool::Wish StretcherPool::Wished() const
{
    Wish w;
    uint64_t before, after;
    // A read that overlaps a write is repeated: before is 1 in mid-write, or before is 0 and after
    // is 2 when a whole write fell in between. Otherwise the rate of one wish could be paired with
    // the settings of another.
    do {
        before = wishSequence_.load(std::memory_order_acquire);
        w.rate = wishRate_.load(std::memory_order_relaxed);
        w.spares = wishSpares_.load(std::memory_order_relaxed);
        w.timeRatio = wishRatio_.load(std::memory_order_relaxed);
        w.pitchScale = wishPitch_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        after = wishSequence_.load(std::memory_order_relaxed);
    } while (before != after || (before & 1));
    return w;
}

std::unique_ptr<MixStretcher> StretcherPool::Take(unsigned rate)
{
    for (auto& slot : spare_) {
        MixStretcher* s = slot.load(std::memory_order_acquire);
        // Only the rate is matched, so the spare may carry other settings than the latest wish. If
        // the slot changed since the load, the exchange fails and the search goes on.
        if (s && s->Rate() == rate && slot.compare_exchange_strong(s, nullptr, std::memory_order_acq_rel)) {
            Notify(); // one more to make
            return std::unique_ptr<MixStretcher>(s);
        }
    }
    return nullptr;
}

void StretcherPool::Stock(unsigned rate, double timeRatio, double pitchScale)
{
    if (Holds(rate))
        return;
    auto made = std::make_unique<MixStretcher>(rate);
    made->Reset(timeRatio, pitchScale);
    for (auto& slot : spare_) {
        MixStretcher* empty = nullptr;
        if (slot.compare_exchange_strong(empty, made.get(), std::memory_order_acq_rel)) {
            made.release();
            return;
        }
    }
}

bool StretcherPool::Holds(unsigned rate) const
{
    for (const auto& slot : spare_) {
        const MixStretcher* s = slot.load(std::memory_order_acquire);
        if (s && s->Rate() == rate)
            return true;
    }
    return false;
}

unsigned StretcherPool::Spares() const
{
    unsigned n = 0;
    for (const auto& slot : spare_)
        n += slot.load(std::memory_order_acquire) != nullptr;
    return n;
}

void StretcherPool::Give(std::unique_ptr<MixStretcher> stretcher)
{
    if (!stretcher)
        return;
    MixStretcher* s = stretcher.release();
    // Kept while spares are wanted, else freed aside.
    const bool keep = told_.spares > Spares() && s->Rate() == told_.rate;
    // With 2 wanted and 1 on hand, one at the wished rate is kept; with 2 on hand it is retired.
    for (auto& slot : keep ? spare_ : retired_) {
        MixStretcher* empty = nullptr;
        if (slot.compare_exchange_strong(empty, s, std::memory_order_acq_rel)) {
            Notify();
            return;
        }
    }
    for (auto& slot : retired_) {
        MixStretcher* empty = nullptr;
        if (slot.compare_exchange_strong(empty, s, std::memory_order_acq_rel)) {
            Notify();
            return;
        }
    }
    delete s; // every slot taken: not reached while lanes and spares fit in them
}

void StretcherPool::Run()
{
    while (running_.load()) {
        while (sem_wait(&wake_) != 0 && errno == EINTR) {
        }
        // Cleared before the work, so a notice during the pass posts again and gets its own pass;
        // clearing it afterwards would lose that notice.
        pending_.store(false, std::memory_order_release);
        if (!running_.load())
            break;
        for (auto& slot : retired_)
            delete slot.exchange(nullptr, std::memory_order_acq_rel);
        const Wish w = Wished();
        // Spares at another rate, or beyond what is wanted, go.
        unsigned kept = 0;
        for (auto& slot : spare_) {
            MixStretcher* s = slot.load(std::memory_order_acquire);
            if (!s)
                continue;
            // With 1 wanted and two at this rate, the first stays and the second goes.
            if (s->Rate() == w.rate && kept < w.spares) {
                ++kept;
                continue;
            }
            // When the exchange fails the slot has changed hands, and s is no longer this thread's
            // to delete.
            if (slot.compare_exchange_strong(s, nullptr, std::memory_order_acq_rel))
                delete s;
        }
        for (auto& slot : spare_) {
            if (kept >= w.spares || w.rate == 0)
                break;
            if (slot.load(std::memory_order_acquire))
                continue;
            auto made = std::make_unique<MixStretcher>(w.rate);
            made->Reset(w.timeRatio, w.pitchScale);
            MixStretcher* empty = nullptr;
            // Give or Stock may have filled the slot during the build; made then frees its
            // stretcher and the next slot is tried.
            if (slot.compare_exchange_strong(empty, made.get(), std::memory_order_acq_rel)) {
                made.release();
                ++kept;
            }
        }
    }
}

} // namespace kivo::player
