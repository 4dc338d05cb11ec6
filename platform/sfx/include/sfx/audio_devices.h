#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kivo::audio {

// An audio output device: the name shown to the user and the identifier the
// player's output-device setting takes.
struct AudioDevice
{
    std::string name;
    std::string uid;

    const std::string& GetName() const { return name; }
    const std::string& GetUid() const { return uid; }
};

// The machine's audio output devices, from the audio system. No audio system
// means no devices, not an error.
class DeviceControlWin32
{
public:
    using DeviceSource = std::function<std::vector<AudioDevice>()>;

    std::vector<AudioDevice> GetOutputDevices() const;

    // Replaces the audio system as the source of the list for the whole
    // process (a machine without sound hardware still needs a list to show);
    // an empty source gives the audio system back.
    static void SetDeviceSource(DeviceSource source);
};

} // namespace kivo::audio
