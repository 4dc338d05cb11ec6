/*
 * Lists the output devices, either from a replaceable process-wide source or from the audio
 * system, opened anew for each call. A standard exception from the audio system is logged, and the
 * devices found until then are returned.
 */
#include "sfx/audio_devices.h"

#include "sfx/audio_system.h"

#include <rtaudio/RtAudio.h>

#include <iostream>
#include <memory>
#include <mutex>

namespace kivo::audio {

namespace {

// Guards deviceSource, which threads may set and read at once.
std::mutex sourceMutex;
DeviceControlWin32::DeviceSource deviceSource;

} // namespace

void DeviceControlWin32::SetDeviceSource(DeviceSource source)
{
    std::lock_guard<std::mutex> guard(sourceMutex);
    deviceSource = std::move(source);
}

std::vector<AudioDevice> DeviceControlWin32::GetOutputDevices() const
{
    {
        std::lock_guard<std::mutex> guard(sourceMutex);
        // The source runs with the lock held, so it must not call SetDeviceSource or
        // GetOutputDevices itself.
        if (deviceSource)
            return deviceSource();
    }
    std::vector<AudioDevice> devices;
    try {
        const std::unique_ptr<RtAudio> audio = AudioSystem::Open();
        const unsigned count = audio ? audio->getDeviceCount() : 0;
        for (unsigned i = 0; i < count; ++i) {
            const RtAudio::DeviceInfo info = audio->getDeviceInfo(i);
            // The name is also the identifier: it stays the same across runs.
            if (info.probed && info.outputChannels > 0)
                devices.push_back(AudioDevice{info.name, info.name});
        }
    } catch (const std::exception& e) {
        std::cerr << "Audio devices unavailable: " << e.what() << std::endl;
    }
    return devices;
}

} // namespace kivo::audio
