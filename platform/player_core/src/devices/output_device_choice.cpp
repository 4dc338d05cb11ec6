/*
 * Chooses an output device from a list fetched anew at each Pick. A name has to match a device
 * that plays; an empty one goes to Default, which takes the system's default or else the first
 * that plays. Only the Default path writes to the log, when it passes over a default or finds
 * nothing.
 */
#include "devices/output_device_choice.h"

#include <algorithm>

namespace kivo::player {

namespace {

std::string Describe(const OutputDeviceInfo& d)
{
    if (!d.probed)
        return "not probed";
    if (d.outputChannels == 0)
        return "no outputs";
    return d.outputChannels == 1 ? "1 output" : std::to_string(d.outputChannels) + " outputs";
}

} // namespace

// The stream is held by reference and has to outlive this object.
OutputDeviceChoice::OutputDeviceChoice(List list, std::ostream& log)
    : list_(std::move(list))
    , log_(log)
{
}

bool OutputDeviceChoice::Plays(const OutputDeviceInfo& device)
{
    // A mono device is refused here, though Describe reports it as "1 output".
    return device.probed && device.outputChannels >= 2;
}

std::optional<OutputDeviceInfo> OutputDeviceChoice::Pick(const std::string& uid) const
{
    const std::vector<OutputDeviceInfo> devices = list_();
    if (uid.empty())
        return Default(devices);
    // A listed device that cannot play counts as not found; of two with the same name the first
    // that plays wins.
    const auto named = std::find_if(devices.begin(), devices.end(),
                                    [&](const OutputDeviceInfo& d) { return Plays(d) && d.name == uid; });
    if (named == devices.end())
        return std::nullopt; // the caller falls back to the default
    return *named;
}

std::optional<OutputDeviceInfo> OutputDeviceChoice::Default(const std::vector<OutputDeviceInfo>& devices) const
{
    const auto isDefault = std::find_if(devices.begin(), devices.end(),
                                        [](const OutputDeviceInfo& d) { return d.isDefault; });
    if (isDefault != devices.end() && Plays(*isDefault))
        return *isDefault;
    const auto first = std::find_if(devices.begin(), devices.end(), &OutputDeviceChoice::Plays);
    if (first == devices.end()) {
        TellNone(devices);
        return std::nullopt;
    }
    // A default found here is one that cannot play, or it would have been returned above. With no
    // default listed, the first that plays is taken without a word.
    if (isDefault != devices.end())
        log_ << "Audio: the default device \"" << isDefault->name << "\" cannot play (" << Describe(*isDefault)
             << "); playing on \"" << first->name << "\"" << std::endl;
    return *first;
}

void OutputDeviceChoice::TellNone(const std::vector<OutputDeviceInfo>& devices) const
{
    // Otherwise the music would go silently to the steady clock alone.
    log_ << "Audio: no device to play on";
    if (devices.empty())
        log_ << " (the audio system lists none)";
    // Two devices give: ("A" no outputs, "B" 1 output).
    for (size_t i = 0; i < devices.size(); ++i)
        log_ << (i == 0 ? " (" : ", ") << "\"" << devices[i].name << "\" " << Describe(devices[i]);
    if (!devices.empty())
        log_ << ")";
    log_ << "; the music plays to the silent output" << std::endl;
}

} // namespace kivo::player
