#pragma once

#include "osc_param.h"

namespace kivo::osc {

// A string argument: the bytes as received, without the terminating zero.
// It converts to text only.
class OscString : public OscParam
{
public:
    explicit OscString(std::string value) : OscParam(OscParamType::String), value(std::move(value)) {}

    std::string ToString() const override;

    const std::string value;
};

} // namespace kivo::osc
