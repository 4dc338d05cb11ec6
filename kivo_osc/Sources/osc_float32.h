#pragma once

#include "osc_param.h"

namespace kivo::osc {

// A float argument: converts to text and float, never to an integer.
class OscFloat32 : public OscParam
{
public:
    explicit OscFloat32(float value) : OscParam(OscParamType::Float32), value(value) {}

    // Six decimals, as "%f" prints it.
    std::string ToString() const override;
    float ToFloat32() const override;

    const float value;
};

} // namespace kivo::osc
