/*
 * Pairs an OSC message with the id of the network it goes to, and compares both.
 */
#include "kivo_core/osc_properties.h"

#include <utility>

namespace CL {

OscProperties::OscProperties(std::string message, std::string networkId)
    : message_(std::move(message)), networkId_(std::move(networkId))
{
}

bool OscProperties::operator==(const OscProperties& other) const
{
    return message_ == other.message_ && networkId_ == other.networkId_;
}

} // namespace CL
