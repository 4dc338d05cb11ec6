#pragma once

#include <atomic>
#include <stdexcept>

namespace kit {

// Asked from another thread to end a long piece of work early, as when the
// window closes while a large file is still read. The work checks it
// between its steps and ends by throwing Stopped, freeing what it held on
// the way out.
class StopRequest
{
public:
    class Stopped : public std::runtime_error
    {
    public:
        Stopped()
            : std::runtime_error("stopped on request")
        {
        }
    };

    StopRequest() = default;
    // Requested too once `also` is set: a flag the caller already keeps.
    explicit StopRequest(const std::atomic<bool>* also)
        : also_(also)
    {
    }

    void Request() { requested_.store(true, std::memory_order_relaxed); }
    // Only once the work it was asked of has ended.
    void Reset() { requested_.store(false, std::memory_order_relaxed); }
    bool Requested() const
    {
        return requested_.load(std::memory_order_relaxed) || (also_ && also_->load(std::memory_order_relaxed));
    }

    // Throws Stopped when `stop` is given and was requested.
    static void Check(const StopRequest* stop)
    {
        if (stop && stop->Requested())
            throw Stopped();
    }

private:
    std::atomic<bool> requested_{false};
    const std::atomic<bool>* also_ = nullptr;
};

} // namespace kit
