#pragma once

#include <QHostAddress>
#include <QMetaType>
#include <QtGlobal>

#include <cstdint>
#include <string>

namespace kivo::osc {

// The user's OSC server settings: whether the server runs and the UDP port
// it listens on, kept in a small JSON file:
//   {"oscEnabled": true, "oscListenPort": 55037, "version": "1.0"}
// An "oscListenAddress" set by hand ("127.0.0.1", one interface's address)
// keeps the server to that address; without it the server listens on every
// interface, so that show control on another machine reaches it.
// Neither operation throws; failures are written to the log.
class OscSettings
{
public:
    static constexpr bool kDefaultEnabled = true;
    static constexpr std::int32_t kDefaultListenPort = 55037;
    static constexpr const char* kFormatVersion = "1.0";
    // The file holds a few dozen bytes; a larger one is damaged.
    static constexpr qint64 kMaxFileBytes = 64 * 1024;

    OscSettings() = default;
    OscSettings(bool enabled, std::int32_t listenPort) : oscEnabled(enabled), oscListenPort(listenPort) {}

    // Updates the settings from the file at path (UTF-8). A file that cannot
    // be opened, is larger than kMaxFileBytes, is not a JSON object or is of
    // another version leaves them as they are. A file without a port from 1
    // to 65535 gives the default port (never one the system picks), said in
    // the log; an address that is not one gives the loopback address.
    void Read(const std::string& path);
    // Replaces the file at path (UTF-8) in one step, making its folder first.
    // Returns false, with a message on standard error, when nothing was
    // written; the file then stays as it was.
    bool Write(const std::string& path) const;

    bool operator==(const OscSettings& other) const
    {
        return oscEnabled == other.oscEnabled && oscListenPort == other.oscListenPort
            && oscListenAddress == other.oscListenAddress;
    }
    bool operator!=(const OscSettings& other) const { return !(*this == other); }

    bool oscEnabled = kDefaultEnabled;
    // Users take it as an unsigned 16-bit port.
    std::int32_t oscListenPort = kDefaultListenPort;
    // Empty: every interface.
    std::string oscListenAddress;

    // The address the server binds to.
    QHostAddress ListenAddress() const;
};

} // namespace kivo::osc

Q_DECLARE_METATYPE(kivo::osc::OscSettings)
