#pragma once

#include <string>

namespace CL {

// The OSC data of a cue event: the message (address, a space, the arguments,
// as text) and the identifier of the network destination it goes to.
class OscProperties {
public:
    OscProperties() = default;
    OscProperties(std::string message, std::string networkId);

    const std::string& Message() const { return message_; }
    const std::string& NetworkId() const { return networkId_; }
    void SetMessage(const std::string& message) { message_ = message; }
    void SetNetworkId(const std::string& networkId) { networkId_ = networkId; }

    bool operator==(const OscProperties& other) const;
    bool operator!=(const OscProperties& other) const { return !(*this == other); }

private:
    std::string message_;
    std::string networkId_;
};

} // namespace CL
