#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kivo::player {

// An output device as the audio system lists it.
struct OutputDeviceInfo
{
    unsigned id = 0;
    std::string name;
    unsigned outputChannels = 0;
    bool probed = true;
    bool isDefault = false;
};

// Which of the audio system's devices the main output opens.
class OutputDeviceChoice
{
public:
    using List = std::function<std::vector<OutputDeviceInfo>()>;

    // What it finds on the way goes to log.
    OutputDeviceChoice(List list, std::ostream& log);

    // The device named uid. Empty: the default one, or the first that plays
    // when the default does not (a sound server's monitor is listed as the
    // default with no outputs). None: the caller plays to no device.
    std::optional<OutputDeviceInfo> Pick(const std::string& uid) const;

    // It takes the stereo stream.
    static bool Plays(const OutputDeviceInfo& device);

private:
    std::optional<OutputDeviceInfo> Default(const std::vector<OutputDeviceInfo>& devices) const;
    void TellNone(const std::vector<OutputDeviceInfo>& devices) const;

    List list_;
    std::ostream& log_;
};

} // namespace kivo::player
