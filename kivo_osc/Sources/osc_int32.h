#pragma once

#include "osc_param.h"

namespace kivo::osc {

// An integer argument: converts to text, integer and float.
class OscInt32 : public OscParam
{
public:
    explicit OscInt32(std::int32_t value) : OscParam(OscParamType::Int32), value(value) {}

    std::string ToString() const override;
    std::int32_t ToInt32() const override;
    float ToFloat32() const override;

    const std::int32_t value;
};

} // namespace kivo::osc
