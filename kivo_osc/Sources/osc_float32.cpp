#include "osc_float32.h"

#include <cstdio>

namespace kivo::osc {

std::string OscFloat32::ToString() const
{
    // The longest float "%f" prints, -FLT_MAX, takes 47 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

float OscFloat32::ToFloat32() const
{
    return value;
}

} // namespace kivo::osc
