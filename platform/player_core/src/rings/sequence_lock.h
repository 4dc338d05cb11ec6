#pragma once

#include <atomic>
#include <cstdint>

namespace kivo::player {

// One writer publishes a few atomics together; readers on other threads
// retry until they read them all from one write. Neither side waits on a
// lock or allocates. The fields are atomics of their own, read and written
// relaxed inside Write and Read.
class SequenceLock
{
public:
    template <class Store>
    void Write(Store store)
    {
        const uint64_t sequence = sequence_.load(std::memory_order_relaxed);
        sequence_.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        store();
        sequence_.store(sequence + 2, std::memory_order_release);
    }

    template <class Load>
    void Read(Load load) const
    {
        uint64_t before, after;
        do {
            before = sequence_.load(std::memory_order_acquire);
            load();
            std::atomic_thread_fence(std::memory_order_acquire);
            after = sequence_.load(std::memory_order_relaxed);
        } while (before != after || (before & 1));
    }

private:
    std::atomic<uint64_t> sequence_{0};
};

} // namespace kivo::player
