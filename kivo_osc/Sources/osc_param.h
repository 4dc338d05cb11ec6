#pragma once

#include <cstdint>
#include <string>

namespace kivo::osc {

// The argument types of a message; the values are part of the library's
// interface and never change.
enum class OscParamType : std::int32_t {
    Unknown = 0,
    Int32 = 1,
    Float32 = 2,
    String = 3,
    Blob = 4,
};

// One argument of a message. The base conversions throw std::runtime_error;
// each concrete type overrides those it supports.
class OscParam
{
public:
    explicit OscParam(OscParamType type) : type(type) {}
    virtual ~OscParam();

    virtual std::string ToString() const;
    virtual std::int32_t ToInt32() const;
    virtual float ToFloat32() const;

    const OscParamType type;
};

} // namespace kivo::osc
