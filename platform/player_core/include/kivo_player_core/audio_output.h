#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kivo::player {

// Fills interleaved stereo frames; streamSeconds is the device's own time of
// the first of them, negative when the device reports none (its played
// frames count instead).
using RenderFunction = std::function<void(float* frames, unsigned count, unsigned sampleRate, double streamSeconds)>;

// Where the engine's audio goes.
class AudioOutput
{
public:
    virtual ~AudioOutput() = default;
    // Opens the device (empty: the default one) and starts pulling audio.
    // Returns false when there is no such device or no audio system.
    virtual bool Start(const std::string& deviceUid, RenderFunction render) = 0;
    virtual void Stop() = 0;
    virtual std::string Name() const = 0;
    // Frames between the callback and the speaker.
    virtual unsigned LatencyFrames() const { return 0; }
    // Opens at this rate where the device has it (a path's device plays the
    // main output's frames); 0: the device's own.
    virtual void PreferRate(unsigned rate) { (void)rate; }
    // The rate it plays at once started; 0 where it does not tell.
    virtual unsigned SampleRate() const { return 0; }
    // Tells whether the audio ahead of the callback is ready; only an output
    // that a test drives waits on it, a device never does.
    virtual void SetFilledProbe(std::function<bool()> filled) { (void)filled; }
};

// No device: audio is pulled at the pace of the steady clock (so levels and
// the render cost stay real), or not at all.
class NullAudioOutput : public AudioOutput
{
public:
    explicit NullAudioOutput(bool pull = true, unsigned sampleRate = 48000, unsigned frames = 480);
    ~NullAudioOutput() override;
    bool Start(const std::string& deviceUid, RenderFunction render) override;
    void Stop() override;
    std::string Name() const override { return "null"; }
    unsigned SampleRate() const override { return sampleRate_; }

private:
    bool pull_;
    unsigned sampleRate_;
    unsigned frames_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// The machine's audio system.
std::unique_ptr<AudioOutput> MakeSystemAudioOutput();

} // namespace kivo::player
