/*
 * Describes a network destination as a plain value that is equal only when its name, id, address,
 * port and transport all match.
 */
#include "kivo_core/network_path.h"

#include <utility>

namespace CL {

NetworkPath::NetworkPath(std::string name, std::string networkId, std::string ipAddress, std::uint16_t port,
                         std::uint8_t transport)
    : name_(std::move(name)), networkId_(std::move(networkId)), ipAddress_(std::move(ipAddress)), port_(port),
      transport_(transport)
{
}

// Takes the port before the address and forwards to the constructor above; the type of the third
// argument decides which of the two is called.
NetworkPath::NetworkPath(std::string name, std::string networkId, std::uint16_t port, std::string ipAddress,
                         std::uint8_t transport)
    : NetworkPath(std::move(name), std::move(networkId), std::move(ipAddress), port, transport)
{
}

bool NetworkPath::operator==(const NetworkPath& other) const
{
    return name_ == other.name_ && networkId_ == other.networkId_ && ipAddress_ == other.ipAddress_ &&
           port_ == other.port_ && transport_ == other.transport_;
}

} // namespace CL
