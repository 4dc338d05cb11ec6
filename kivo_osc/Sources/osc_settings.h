#pragma once

#include <QMetaType>

#include <cstdint>
#include <string>

namespace kivo::osc {

// The user's OSC server settings: whether the server runs and the UDP port
// it listens on, kept in a small JSON file:
//   {"oscEnabled": true, "oscListenPort": 55037, "version": "1.0"}
// Neither operation throws; failures are written to the log.
class OscSettings
{
public:
    static constexpr bool kDefaultEnabled = true;
    static constexpr std::int32_t kDefaultListenPort = 55037;
    static constexpr const char* kFormatVersion = "1.0";

    OscSettings() = default;
    OscSettings(bool enabled, std::int32_t listenPort) : oscEnabled(enabled), oscListenPort(listenPort) {}

    // Updates the settings from the file at path (UTF-8). A file that cannot
    // be opened, is not a JSON object or is of another version leaves them
    // as they are.
    void Read(const std::string& path);
    // Replaces the file at path (UTF-8) in one step, making its folder first.
    // Returns false, with a message on standard error, when nothing was
    // written; the file then stays as it was.
    bool Write(const std::string& path) const;

    bool operator==(const OscSettings& other) const
    {
        return oscEnabled == other.oscEnabled && oscListenPort == other.oscListenPort;
    }
    bool operator!=(const OscSettings& other) const { return !(*this == other); }

    bool oscEnabled = kDefaultEnabled;
    // Users take it as an unsigned 16-bit port.
    std::int32_t oscListenPort = kDefaultListenPort;
};

} // namespace kivo::osc

Q_DECLARE_METATYPE(kivo::osc::OscSettings)
