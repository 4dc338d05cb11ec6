/*
 * Gives an integer argument as text or number.
 */
#include "osc_int32.h"

namespace kivo::osc {

std::string OscInt32::ToString() const
{
    return std::to_string(value);
}

std::int32_t OscInt32::ToInt32() const
{
    return value;
}

float OscInt32::ToFloat32() const
{
    // Rounds beyond 2^24: 16777217 becomes 16777216.
    return static_cast<float>(value);
}

} // namespace kivo::osc
