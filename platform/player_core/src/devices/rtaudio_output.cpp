/*
 * Plays the player's output through RtAudio, on the device that OutputDeviceChoice picks. Start
 * settles the device and the rate, then opens and starts a stereo float stream, whose callback
 * asks render_ for the frames until Stop. audio_ doubles as the running state: it is empty before
 * Start, after Stop and after a Start that failed, and SampleRate then reports 0. The render
 * function and the rate are written only while no stream runs, so the callback reads them without
 * a lock.
 */
#include "kivo_player_core/audio_output.h"

#include "devices/output_device_choice.h"
#include "devices/thread_priority.h"
#include "sfx/audio_system.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <iostream>

namespace kivo::player {

namespace {

std::vector<OutputDeviceInfo> ListDevices(RtAudio& audio)
{
    std::vector<OutputDeviceInfo> devices;
    const unsigned count = audio.getDeviceCount();
    // With no device there is no default to ask for; the 0 is not compared then, as the loop does
    // not run.
    const unsigned byDefault = count > 0 ? audio.getDefaultOutputDevice() : 0;
    for (unsigned i = 0; i < count; ++i) {
        const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
        devices.push_back(OutputDeviceInfo{i, info.name, info.outputChannels, info.probed, i == byDefault});
    }
    return devices;
}

class RtAudioOutput : public AudioOutput
{
public:
    ~RtAudioOutput() override { Stop(); }

    bool Start(const std::string& deviceUid, RenderFunction render) override
    {
        // The old stream has to end before render_ is replaced, since its callback may be inside
        // render_ at that moment.
        Stop();
        render_ = std::move(render);
        try {
            audio_ = kivo::audio::AudioSystem::Open();
            if (!audio_) {
                std::cerr << "Audio: no audio system to play on; the music plays to the silent output" << std::endl;
                return false;
            }
            const auto picked = OutputDeviceChoice([this] { return ListDevices(*audio_); }, std::cerr).Pick(deviceUid);
            if (!picked) {
                audio_.reset();
                return false;
            }
            const unsigned device = picked->id;
            const RtAudio::DeviceInfo info = audio_->getDeviceInfo(device);
            // The device's own preferred rate, or 48000 when it names none, gives way to
            // preferred_ only if the device lists that rate. With 44100 from the device and 96000
            // preferred but not listed, the stream opens at 44100.
            sampleRate_ = info.preferredSampleRate ? info.preferredSampleRate : 48000;
            if (preferred_ && std::find(info.sampleRates.begin(), info.sampleRates.end(), preferred_)
                                  != info.sampleRates.end())
                sampleRate_ = preferred_;
            RtAudio::StreamParameters out;
            out.deviceId = device;
            out.nChannels = 2;
            // A request only: openStream writes the size it settled on back into frames, which the
            // latency fallback below uses.
            unsigned frames = 512;
            RtAudio::StreamOptions options;
            options.flags = RTAUDIO_SCHEDULE_REALTIME; // refused quietly where not permitted
            options.priority = callbackPriority;
            audio_->openStream(&out, nullptr, RTAUDIO_FLOAT32, sampleRate_, &frames, &RtAudioOutput::Callback, this,
                               &options);
            audio_->startStream();
            // Finds the thread by name among those already running, so it comes after the stream
            // is started.
            RaiseServerClient();
            const long latency = audio_->getStreamLatency();
            // Where no latency is reported, one buffer stands in for it: 512 frames, about 10.7 ms
            // at 48000, if the request was met.
            latency_ = latency > 0 ? static_cast<unsigned>(latency) : frames;
            name_ = info.name;
            return true;
        } catch (const std::exception& e) {
            std::cerr << "Audio output unavailable: " << e.what() << std::endl;
            audio_.reset();
            return false;
        }
    }

    void Stop() override
    {
        if (!audio_)
            return;
        try {
            if (audio_->isStreamRunning())
                audio_->stopStream();
            if (audio_->isStreamOpen())
                audio_->closeStream();
        } catch (const std::exception& e) {
            std::cerr << "Audio output did not close cleanly: " << e.what() << std::endl;
        }
        audio_.reset();
    }

    std::string Name() const override { return name_; }
    unsigned LatencyFrames() const override { return latency_; }
    // Takes effect at the next Start; a running stream keeps its rate, and 0 means no preference.
    void PreferRate(unsigned rate) override { preferred_ = rate; }
    unsigned SampleRate() const override { return audio_ ? sampleRate_ : 0; }

private:
    // A sound server's client library moves the callback's frames to the
    // server on an I/O thread of its own, at normal priority: on a desktop
    // busier than its cores that thread starves, the callback waits for it
    // and the server runs dry. It gets real-time priority just below the
    // callback's where permitted.
    void RaiseServerClient()
    {
        if (audio_->getCurrentApi() != RtAudio::LINUX_PULSE)
            return;
        std::string refusal;
        const ThreadPriority got = RaiseThreadsNamed("threaded-ml", clientPriority, &refusal);
        const std::string line = got == ThreadPriority::RealTime
            ? "Audio: the sound server's client thread at real-time priority\n"
            : "Audio: the sound server's client thread at normal priority, it may starve on a busy desktop: " + refusal
                + "\n";
        std::cerr << line << std::flush;
    }

    static constexpr int callbackPriority = 70;
    static constexpr int clientPriority = callbackPriority - 1;

    static int Callback(void* output, void*, unsigned int frames, double streamTime, RtAudioStreamStatus, void* user)
    {
        auto* self = static_cast<RtAudioOutput*>(user);
        self->render_(static_cast<float*>(output), frames, self->sampleRate_, streamTime);
        // 0 tells RtAudio to keep the stream going.
        return 0;
    }

    std::unique_ptr<RtAudio> audio_;
    RenderFunction render_;
    unsigned sampleRate_ = 48000;
    unsigned preferred_ = 0;
    std::string name_;
    unsigned latency_ = 0;
};

} // namespace

std::unique_ptr<AudioOutput> MakeSystemAudioOutput()
{
    return std::make_unique<RtAudioOutput>();
}

} // namespace kivo::player
