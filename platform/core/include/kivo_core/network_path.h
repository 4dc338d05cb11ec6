#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CL {

// A network destination of the show's OSC cues: a display name, the
// identifier that OSC events name it by, an IP address and a port, and the
// transport flag (nonzero TCP, 0 UDP). Texts are UTF-8.
class NetworkPath {
public:
    NetworkPath() = default;
    NetworkPath(std::string name, std::string networkId, std::string ipAddress, std::uint16_t port,
                std::uint8_t transport = 0);
    // The same with the port before the address.
    NetworkPath(std::string name, std::string networkId, std::uint16_t port, std::string ipAddress,
                std::uint8_t transport = 0);

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& NetworkId() const { return networkId_; }
    void SetNetworkId(const std::string& id) { networkId_ = id; }
    const std::string& IpAddress() const { return ipAddress_; }
    void SetIpAddress(const std::string& address) { ipAddress_ = address; }
    std::uint16_t Port() const { return port_; }
    void SetPort(std::uint16_t port) { port_ = port; }
    std::uint8_t Transport() const { return transport_; }
    void SetTransport(std::uint8_t transport) { transport_ = transport; }
    bool IsTcp() const { return transport_ != 0; }

    bool operator==(const NetworkPath& other) const;
    bool operator!=(const NetworkPath& other) const { return !(*this == other); }

private:
    std::string name_;
    std::string networkId_;
    std::string ipAddress_;
    std::uint16_t port_ = 0;
    std::uint8_t transport_ = 0;
};

using NetworkPathVectorT = std::vector<NetworkPath>;

} // namespace CL
