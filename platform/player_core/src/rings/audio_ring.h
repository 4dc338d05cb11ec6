#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kivo::player {

// Lock-free ring of interleaved stereo frames for one producer (the render
// thread) and one consumer (the device callback). Indices only grow; a
// frame's index is its place in the stream.
class AudioRing
{
public:
    explicit AudioRing(unsigned capacityFrames)
    {
        unsigned size = 1;
        while (size < capacityFrames)
            size <<= 1;
        frames_.assign(size * 2, 0.0f);
        mask_ = size - 1;
    }

    unsigned Capacity() const { return mask_ + 1; }
    uint64_t WriteIndex() const { return write_.load(std::memory_order_acquire); }
    uint64_t ReadIndex() const { return read_.load(std::memory_order_acquire); }
    unsigned Queued() const { return static_cast<unsigned>(WriteIndex() - ReadIndex()); }
    unsigned Space() const { return Capacity() - Queued(); }

    // Producer: appends up to count frames, returns how many fitted.
    unsigned Write(const float* frames, unsigned count)
    {
        const uint64_t w = write_.load(std::memory_order_relaxed);
        const uint64_t r = read_.load(std::memory_order_acquire);
        const unsigned space = Capacity() - static_cast<unsigned>(w - r);
        const unsigned n = std::min(count, space);
        Copy(w, n, [&](float* ring, unsigned at, unsigned len) { std::memcpy(ring, frames + 2 * at, len * 8); });
        write_.store(w + n, std::memory_order_release);
        return n;
    }

    // Consumer: takes up to count frames, returns how many there were.
    unsigned Read(float* frames, unsigned count)
    {
        const uint64_t r = read_.load(std::memory_order_relaxed);
        const uint64_t w = write_.load(std::memory_order_acquire);
        const unsigned n = std::min(count, static_cast<unsigned>(w - r));
        Copy(r, n, [&](float* ring, unsigned at, unsigned len) { std::memcpy(frames + 2 * at, ring, len * 8); });
        read_.store(r + n, std::memory_order_release);
        return n;
    }

    // Consumer: passes over up to count frames unplayed, returns how many.
    unsigned Skip(unsigned count)
    {
        const uint64_t r = read_.load(std::memory_order_relaxed);
        const uint64_t w = write_.load(std::memory_order_acquire);
        const unsigned n = std::min(count, static_cast<unsigned>(w - r));
        read_.store(r + n, std::memory_order_release);
        return n;
    }

private:
    template <class F>
    void Copy(uint64_t index, unsigned n, F&& f)
    {
        const unsigned start = static_cast<unsigned>(index & mask_);
        const unsigned first = std::min(n, Capacity() - start);
        f(&frames_[2 * start], 0, first);
        if (n > first)
            f(&frames_[0], first, n - first);
    }

    std::vector<float> frames_;
    unsigned mask_ = 0;
    std::atomic<uint64_t> write_{0};
    std::atomic<uint64_t> read_{0};
};

} // namespace kivo::player
