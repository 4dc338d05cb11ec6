/*
 * Real time comes from the steady clock; virtual time moves only in Advance, which after each step
 * waits up to a second for a waiter to find nothing due. Settle raises generation_, and WaitUntil
 * answers by storing the generation it saw in observed_.
 */
#include "kivo_player_core/clock.h"

#include <chrono>

namespace kivo::player {

int64_t SteadyClock::NowNs() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineNs,
                            const std::function<bool()>& wake)
{
    const auto deadline = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs));
    cv.wait_until(lock, deadline, wake);
}

void VirtualClock::Attach(std::condition_variable* cv, std::mutex* mutex)
{
    cv_ = cv;
    mutex_ = mutex;
}

void VirtualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineNs,
                             const std::function<bool()>& wake)
{
    // Read before the checks, so that a generation raised during them is not reported as settled
    // and ends the wait below.
    const uint64_t seen = generation_.load();
    if (wake() || now_.load() >= deadlineNs)
        return;
    // Nothing is due at this generation: the engine has settled.
    {
        std::lock_guard<std::mutex> guard(settleMutex_);
        observed_.store(seen);
    }
    settled_.notify_all();
    // Also returns after about 5 ms with nothing due, so returning does not mean the deadline has
    // come.
    cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return wake() || generation_.load() != seen; });
}

bool VirtualClock::Settle()
{
    const uint64_t target = ++generation_;
    if (cv_ && mutex_) {
        // Under the waiter's mutex the notification cannot fall between its check and its sleep.
        std::lock_guard<std::mutex> guard(*mutex_);
        cv_->notify_all();
    }
    std::unique_lock<std::mutex> lock(settleMutex_);
    return settled_.wait_for(lock, std::chrono::seconds(1), [&] { return observed_.load() >= target; });
}

bool VirtualClock::Advance(int64_t ns, int64_t stepNs)
{
    bool ok = Settle();
    while (ns > 0) {
        const int64_t step = ns < stepNs ? ns : stepNs;
        ns -= step;
        now_ += step;
        // Settle() stands first so that it runs even after an earlier failure.
        ok = Settle() && ok;
    }
    return ok;
}

} // namespace kivo::player
