#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

namespace kivo::player {

// What the render thread lets go of, for another thread to free: the last
// reference to a song's stems (megabytes of decoded chunks, open files), its
// timing or a route, dropped there, freed them on the render thread. One
// producer (the render thread), one consumer (the engine's lock holder);
// neither waits or allocates.
class ReleaseQueue
{
public:
    static constexpr size_t capacity = 256;

    // The render thread. Full (nobody drained it for long), it is dropped here.
    void Put(std::shared_ptr<const void> item)
    {
        if (!item)
            return;
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == capacity)
            return;
        items_[tail % capacity] = std::move(item);
        tail_.store(tail + 1, std::memory_order_release);
    }

    // The consumer: hands over everything put so far.
    template <class Take>
    void Drain(Take take)
    {
        size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        for (; head != tail; ++head)
            take(std::move(items_[head % capacity]));
        head_.store(head, std::memory_order_release);
    }

private:
    std::array<std::shared_ptr<const void>, capacity> items_;
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
};

// Points slot at value; what it held goes to the queue, if there is one.
template <class T, class U>
void Repoint(ReleaseQueue* queue, std::shared_ptr<T>& slot, U&& value)
{
    if (slot == value)
        return;
    if (queue)
        queue->Put(std::move(slot));
    slot = std::forward<U>(value);
}

} // namespace kivo::player
