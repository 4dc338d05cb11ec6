#pragma once

#include "kivo_core/event_codes.h"
#include "kivo_core/osc_properties.h"
#include "kivo_core/sfx_properties.h"

#include <cstdint>
#include <string>

namespace cmn {

// A change-log event. Every field lives here in the base, so an event copied
// or passed by value as a cmn::KivoEvent loses nothing; the CL:: kinds only
// add constructors. Events are identified within a song by code and id.
//
// Point events (caesura, marker, OSC, sound effect) keep end == start;
// GetLengthTicks() is end - start for a range event and 0 for a point.
class KivoEvent {
public:
    KivoEvent() = default;
    KivoEvent(codes::EventCode code, std::uint32_t start, std::uint32_t end, std::uint32_t id);
    virtual ~KivoEvent() = default;

    KivoEvent(const KivoEvent&) = default;
    KivoEvent& operator=(const KivoEvent&) = default;

    codes::EventCode code() const { return code_; }
    std::uint32_t EventId() const { return id_; }
    void SetEventId(std::uint32_t id) { id_ = id; }

    std::uint32_t abs_time() const { return start_; }
    std::uint32_t start() const { return start_; }
    std::uint32_t end() const { return end_; }
    void start(std::uint32_t tick) { start_ = tick; }
    void end(std::uint32_t tick) { end_ = tick; }

    const std::string& value() const { return value_; }
    void SetValue(const std::string& value) { value_ = value; }
    std::int32_t int_value() const { return intValue_; }
    void SetIntValue(std::int32_t value) { intValue_ = value; }
    float float_value() const { return floatValue_; }
    void SetFloatValue(float value) { floatValue_ = value; }

    const CL::OscProperties& osc_properties() const { return osc_; }
    void SetOscProperties(const CL::OscProperties& properties) { osc_ = properties; }
    const CL::SfxProperties& sfx_properties() const { return sfx_; }
    void SetSfxProperties(const CL::SfxProperties& properties) { sfx_ = properties; }

    // 0 every product, 1 this product only, 2 the sister product only.
    std::uint8_t VersionTarget() const { return versionTarget_; }
    void SetVersionTarget(std::uint8_t target) { versionTarget_ = target; }

    bool IsPairedEvent() const { return codes::IsPairedCode(code_); }
    std::uint32_t GetLengthTicks() const;

    // Value equality over every field.
    bool operator==(const KivoEvent& other) const;
    bool operator!=(const KivoEvent& other) const { return !(*this == other); }

private:
    codes::EventCode code_ = 0;
    std::uint32_t id_ = 0;
    std::uint32_t start_ = 0;
    std::uint32_t end_ = 0;
    std::string value_;
    std::int32_t intValue_ = 0;
    float floatValue_ = 0.0f;
    std::uint8_t versionTarget_ = 0;
    CL::OscProperties osc_;
    CL::SfxProperties sfx_;
};

} // namespace cmn
