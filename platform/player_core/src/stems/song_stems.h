#pragma once

#include <semaphore.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivo::player {

class StemReader;

// Wakes the stem reader thread when a renderer wants other chunks. Notify
// takes no lock: the render thread calls it and must never wait behind the
// reader.
class ReaderSignal
{
public:
    ReaderSignal() { sem_init(&sem_, 0, 0); }
    ~ReaderSignal() { sem_destroy(&sem_); }
    ReaderSignal(const ReaderSignal&) = delete;
    ReaderSignal& operator=(const ReaderSignal&) = delete;

    void Notify()
    {
        if (!pending_.exchange(true, std::memory_order_acq_rel))
            sem_post(&sem_);
    }
    // The reader: until a Notify or for ms at most.
    void Wait(int ms)
    {
        if (!pending_.load(std::memory_order_acquire)) {
            timespec deadline{};
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            const long ns = deadline.tv_nsec + static_cast<long>(ms % 1000) * 1'000'000L;
            deadline.tv_sec += ms / 1000 + ns / 1'000'000'000L;
            deadline.tv_nsec = ns % 1'000'000'000L;
            while (sem_clockwait(&sem_, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
            }
        }
        pending_.store(false, std::memory_order_release);
    }

private:
    sem_t sem_;
    std::atomic<bool> pending_{false};
};

// The recorded stems of one song, streamed: the reader thread decodes them
// chunk by chunk into a bounded pool of slots, the chunks the renderer says
// it will need first. Sample 0 sounds at the audio start tick. A chunk holds
// every stem's frames [c * chunkFrames, (c + 1) * chunkFrames], one frame
// more than its share, so that interpolation never needs two chunks.
class SongStems
{
public:
    static constexpr unsigned chunkFrames = 4096;
    static constexpr size_t maxSlots = 64;
    struct Source
    {
        uint16_t trackId = 0;
        std::string path;
    };

    // rate gives the output's rate when the files open (0: not known yet, 48 kHz).
    SongStems(std::vector<Source> sources, std::function<unsigned()> rate, double audioStartSeconds,
              std::shared_ptr<ReaderSignal> signal);
    ~SongStems();
    SongStems(const SongStems&) = delete;
    SongStems& operator=(const SongStems&) = delete;

    unsigned Rate() const { return rate_.load(std::memory_order_acquire); }
    double AudioStartSeconds() const { return audioStartSeconds_; }

    // --- the renderer; the stems' layout is there once Opened().
    bool Opened() const { return opened_.load(std::memory_order_acquire); }
    size_t Count() const { return Opened() ? stems_.size() : 0; }
    uint16_t TrackId(size_t stem) const { return stems_[stem].trackId; }
    unsigned Channels(size_t stem) const { return stems_[stem].channels; }
    size_t Frames(size_t stem) const { return stems_[stem].frames; }
    // The chunk's frames of one stem, or null when it is not decoded; the
    // slot stays the chunk's until Unpin.
    const float* Pin(int64_t chunk, size_t stem, int& slot) const;
    void Unpin(int slot) const;
    bool Resident(int64_t chunk) const;
    // The chunks wanted next, most urgent first (a short list; past
    // maxWanted the rest are left out). From the render thread only: it
    // takes no lock and allocates nothing.
    static constexpr size_t maxWanted = 64;
    void Want(const std::vector<int64_t>& chunks) const;
    void CountUnderrun() const;

    // --- the reader thread
    // The output's rate is known, or it has been waited for long enough.
    bool ReadyToOpen() const;
    void Open();
    // Decodes the most urgent wanted chunk that is not there; false when
    // there is none (or no slot is free of wanted chunks).
    bool ReadNext();

    // Decoded samples held in slots by all songs, and the most ever held.
    static inline std::atomic<size_t> live{0};
    static inline std::atomic<size_t> peak{0};
    // Chunks the renderer needed while they were not decoded.
    static inline std::atomic<uint64_t> underruns{0};
    // Runs on the reader thread before each chunk is decoded (tests: a slow
    // disk); set while no reader runs.
    static inline std::function<void()> beforeDecode;

private:
    struct Stem
    {
        uint16_t trackId = 0;
        unsigned channels = 1;
        size_t frames = 0;
        size_t offset = 0; // within a slot, in samples
        std::unique_ptr<StemReader> reader;
    };
    struct Slot
    {
        std::atomic<int64_t> chunk{-1};
        mutable std::atomic<int> pins{0};
        std::unique_ptr<float[]> data;
    };

    // Three lists take turns: the renderer writes one, the reader reads
    // another, the third holds the newest written for the reader to take.
    struct WantList
    {
        size_t count = 0;
        std::array<int64_t, maxWanted> chunks{};
        bool Holds(int64_t c) const { return std::find(chunks.begin(), chunks.begin() + count, c) != chunks.begin() + count; }
    };
    static constexpr unsigned freshList = 4; // in handed_: the list there is newer than the reader's

    const WantList& TakeWanted();
    int FreeSlot(const WantList& wanted);
    void Decode(Slot& slot, int64_t chunk);
    int64_t LastChunk() const;

    std::vector<Source> sources_;
    std::function<unsigned()> rateOf_;
    std::atomic<unsigned> rate_{48000};
    std::chrono::steady_clock::time_point made_ = std::chrono::steady_clock::now();
    double audioStartSeconds_;
    std::shared_ptr<ReaderSignal> signal_;
    std::vector<Stem> stems_;
    size_t slotSamples_ = 0;
    std::array<Slot, maxSlots> slots_;
    size_t allocated_ = 0; // reader thread
    size_t held_ = 0;      // samples this song adds to live
    std::atomic<bool> opened_{false};
    mutable std::array<WantList, 3> wantLists_;
    mutable WantList lastWant_;         // the renderer's: what it handed over last
    mutable unsigned writeList_ = 0;    // the renderer's
    mutable std::atomic<unsigned> handed_{1};
    unsigned readList_ = 2;             // the reader's
};

} // namespace kivo::player
