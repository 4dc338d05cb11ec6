/*
 * Gives the base conversions bodies that throw, so a concrete type refuses each conversion it does
 * not override instead of returning a made-up value.
 */
#include "osc_param.h"

#include <stdexcept>

namespace kivo::osc {

OscParam::~OscParam() = default;

std::string OscParam::ToString() const
{
    throw std::runtime_error("Parameter does not convert to string.");
}

std::int32_t OscParam::ToInt32() const
{
    throw std::runtime_error("Parameter does not convert to int32.");
}

float OscParam::ToFloat32() const
{
    throw std::runtime_error("Parameter does not convert to float32.");
}

} // namespace kivo::osc
