#pragma once

#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/show_file.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/event_observer.h"

#include <QTemporaryDir>

#include <atomic>
#include <functional>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A small show: three songs in 4/4 at 120 BPM (960 ticks a second).
// Song 1: 4 bars. Song 2: a one-beat pick-up, then 4 bars. Song 3: 4 bars.
kivo::player::ShowData FixtureShow();

// A MIDI system with two sources whose messages the test sends.
class FakeMidi : public kivo::player::MidiInput
{
public:
    std::vector<std::string> SourceNames() override { return {"Keys", "Pads"}; }
    void Open(unsigned, MessageFunction onMessage) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        handler = std::move(onMessage);
    }
    void Close() override
    {
        std::lock_guard<std::mutex> guard(mutex);
        handler = nullptr;
    }
    void Send(std::vector<uint8_t> message)
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (handler)
            handler(message);
    }
    std::mutex mutex;
    MessageFunction handler;
};

// Stands for the device: the test pulls the audio itself, each pull once
// the engine has the frames ready, so that what is rendered is deterministic.
class PulledOutput : public kivo::player::AudioOutput
{
public:
    explicit PulledOutput(unsigned rate = 48000)
        : rate_(rate)
    {
    }
    bool Start(const std::string&, kivo::player::RenderFunction render) override;
    void Stop() override;
    std::string Name() const override { return "pulled"; }
    bool Started();
    unsigned LatencyFrames() const override { return latencyFrames; }
    void PreferRate(unsigned rate) override;
    unsigned SampleRate() const override { return rate_; }
    void SetFilledProbe(std::function<bool()> filled) override { filled_ = std::move(filled); }

    // One device callback of count frames; false when the engine did not get
    // the frames ready within a second.
    bool Pull(float* frames, unsigned count);
    // Pulls seconds of audio in callbacks of count frames, moving the clock
    // on by each callback's length after it (in steps of stepNs, 0: at once);
    // appends interleaved stereo.
    bool Stream(kivo::player::VirtualClock& clock, double seconds, unsigned count, std::vector<float>& out,
                int64_t stepNs = 0);
    // Waits (a second at most) until the engine has the frames of the next
    // callback ready, as Pull does first.
    bool WaitFilled();
    // The loudest sample of a block once what was queued before the call has
    // played, so that the gain ramp of a block has settled.
    float Peak();
    unsigned Rate() const { return rate_; }
    // Runs around each callback, on the thread that pulls (allocation checks).
    std::function<void(bool inside)> aroundCallback;
    // Frames between a callback and the speaker, as a device reports them.
    unsigned latencyFrames = 0;
    // Plays at the rate it is asked to open at, as most devices do.
    bool takesPreferredRate = true;
    // How far Stream moves the clock per second of frames: a device whose
    // crystal runs apart from the clock's.
    double clockPerDeviceSecond = 1.0;
    // Stream pulls no faster than this many times real time (0: as fast as it
    // can), so that the stem reader, which reads seconds ahead, keeps ahead
    // on a busy machine too.
    double speedLimit = 0;
    // Waits for the engine's frames before each callback; false: a device
    // that plays on whatever the render thread does.
    bool waitsForEngine = true;

private:
    std::atomic<unsigned> rate_;
    std::mutex mutex_;
    kivo::player::RenderFunction render_;
    std::function<bool()> filled_;
    bool pulled_ = false;
};

// Every player event, in order, with the thread it came on.
class EventLog
{
public:
    EventLog();
    struct Entry
    {
        int id;
        int value;
        std::string text;
        std::thread::id thread;
    };
    std::vector<Entry> Entries() const;
    void Clear();
    // "0 19 4:Vamp:2" for the ids kept (flow control shows its text and value,
    // song loaded and title their text).
    std::string Format(const std::vector<int>& keep) const;
    int Count(int id) const;

private:
    notify::EventObserver observer_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// Writes a change log with song 1's events and the songs' attacca settings
// to file; nothing when there is none of them.
void WriteChangeLog(const std::string& file, const std::vector<std::shared_ptr<cmn::KivoEvent>>& song1Events,
                    std::optional<uint8_t> song1Attacca = std::nullopt,
                    std::optional<uint8_t> song2Attacca = std::nullopt);

struct PlayerRig
{
    // Writes the show (and a change log when events are given) and starts a
    // player on a virtual clock with no audio output.
    explicit PlayerRig(const std::vector<std::shared_ptr<cmn::KivoEvent>>& song1Events = {},
                       std::optional<uint8_t> song1Attacca = std::nullopt,
                       std::optional<uint8_t> song2Attacca = std::nullopt);
    // The same on a show of the test's own.
    PlayerRig(const kivo::player::ShowData& show, const std::vector<std::shared_ptr<cmn::KivoEvent>>& song1Events,
              std::optional<uint8_t> song1Attacca = std::nullopt, std::optional<uint8_t> song2Attacca = std::nullopt);
    ~PlayerRig();

    QTemporaryDir folder;
    std::shared_ptr<kivo::player::VirtualClock> clock = std::make_shared<kivo::player::VirtualClock>();
    FakeMidi* midi = nullptr;
    std::unique_ptr<kivo::Pellora2Interface> player;
    EventLog log;
};
