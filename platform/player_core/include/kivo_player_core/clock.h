#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace kivo::player {

// The engine's time source, in nanoseconds. Waiting goes through the clock so
// that a test clock can drive the engine thread step by step.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual int64_t NowNs() const = 0;
    // Waits until deadlineNs, until wake() is true, or until woken through cv.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineNs,
                           const std::function<bool()>& wake) = 0;
    // The engine calls this when it notified cv, so a test clock sees activity.
    virtual void Attach(std::condition_variable* cv, std::mutex* mutex) { (void)cv, (void)mutex; }
    // The render thread is kept from running, as on a loaded machine (a test
    // clock's; a real one never holds it).
    virtual bool HoldsRenderThread() const { return false; }
};

class SteadyClock : public Clock
{
public:
    int64_t NowNs() const override;
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineNs,
                   const std::function<bool()>& wake) override;
};

// Time that moves only when told. Advance() returns once the engine thread has
// handled everything due up to the new time and is waiting again.
class VirtualClock : public Clock
{
public:
    int64_t NowNs() const override { return now_.load(); }
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, int64_t deadlineNs,
                   const std::function<bool()>& wake) override;
    void Attach(std::condition_variable* cv, std::mutex* mutex) override;

    // Moves time on in steps of at most stepNs and settles after each step.
    // Every step is handed over, even one before the engine's next deadline:
    // the render thread reads the same time, and the state it renders from
    // must keep up with it. Returns false when the engine did not settle
    // within a second of real time.
    bool Advance(int64_t ns, int64_t stepNs = 1'000'000);
    bool AdvanceMs(double ms) { return Advance(static_cast<int64_t>(ms * 1e6)); }
    // Waits until the engine has handled everything up to now.
    bool Settle();
    // The render thread wakes ns late from now on: it renders nothing until
    // the clock has moved on by ns, and the output does not wait for it.
    void HoldRenderThread(int64_t ns) { renderHeldUntil_.store(now_.load() + ns); }
    bool HoldsRenderThread() const override { return now_.load() < renderHeldUntil_.load(); }

private:
    std::atomic<int64_t> now_{1'000'000'000};
    std::atomic<uint64_t> generation_{0};
    std::atomic<uint64_t> observed_{0};
    std::atomic<int64_t> renderHeldUntil_{0};
    // Settle() sleeps on this until the engine reports itself settled.
    std::mutex settleMutex_;
    std::condition_variable settled_;
    std::condition_variable* cv_ = nullptr;
    std::mutex* mutex_ = nullptr;
};

} // namespace kivo::player
