#pragma once

#include "kivo_player_core/show_data.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kivo::player {

// One effect's audio, decoded whole at the output's rate.
struct EffectAudio
{
    unsigned rate = 48000;
    unsigned channels = 1;
    size_t frames = 0;
    std::unique_ptr<float[]> samples;
    double Seconds() const { return static_cast<double>(frames) / rate; }
};

// The show's sound effects and their audio. A thread of its own decodes the
// files the plans use, once each and never under the engine's lock; the
// renderer reads what is there without waiting. An effect's audio stays
// until the bank goes, so a pointer the renderer holds stays good.
class EffectBank
{
public:
    // Audio past this is left out (and said), so that memory stays bounded.
    static constexpr double maxSeconds = 45.0;
    using Warn = std::function<void(const std::string& text)>;

    // rate gives the output's rate (0: not known yet; after a moment 48 kHz).
    EffectBank(std::vector<SoundEffectData> effects, std::string showFolder, std::function<unsigned()> rate,
               Warn warn);
    ~EffectBank();
    EffectBank(const EffectBank&) = delete;
    EffectBank& operator=(const EffectBank&) = delete;

    size_t Count() const { return effects_.size(); }
    const SoundEffectData& Effect(size_t index) const { return effects_[index]; }
    // The first effect of that name, or -1.
    int IndexOf(const std::string& name) const;

    // --- the renderer
    // Null while the file is not read yet, and for good when it cannot be.
    const EffectAudio* Audio(size_t index) const { return slots_[index].audio.load(std::memory_order_acquire); }
    // The file could not be read: the effect is silent.
    bool Silent(size_t index) const { return slots_[index].failed.load(std::memory_order_acquire); }

    // --- the engine
    // Reads these effects' files (those not asked for before).
    void Load(const std::vector<size_t>& indices);
    void Stop();

    // Effect files read (or found unreadable) by all banks.
    static inline std::atomic<uint64_t> filesDone{0};

private:
    struct Slot
    {
        std::atomic<const EffectAudio*> audio{nullptr};
        std::atomic<bool> failed{false};
        std::unique_ptr<EffectAudio> owned; // the reader's
        bool asked = false;                 // under mutex_
    };

    void Run();
    void Read(size_t index, unsigned rate);
    unsigned WaitForRate(std::unique_lock<std::mutex>& lock);

    std::vector<SoundEffectData> effects_;
    std::string showFolder_;
    std::function<unsigned()> rateOf_;
    Warn warn_;
    std::unique_ptr<Slot[]> slots_;
    std::chrono::steady_clock::time_point made_ = std::chrono::steady_clock::now();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<size_t> queue_;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace kivo::player
