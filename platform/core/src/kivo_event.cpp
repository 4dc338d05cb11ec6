/*
 * Holds the parts of an event common to its kinds: its tick range, its length and full equality.
 */
#include "kivo_core/kivo_event.h"

namespace cmn {

// A code that is not paired drops the given end and ends where it starts.
KivoEvent::KivoEvent(codes::EventCode code, std::uint32_t start, std::uint32_t end, std::uint32_t id)
    : code_(code), id_(id), start_(start), end_(codes::IsPairedCode(code) ? end : start)
{
}

std::uint32_t KivoEvent::GetLengthTicks() const
{
    // The ticks are unsigned, so an end before the start would wrap to a huge length; 480 to 1440
    // gives 960.
    if (!IsPairedEvent() || end_ < start_)
        return 0;
    return end_ - start_;
}

bool KivoEvent::operator==(const KivoEvent& other) const
{
    // float_value compares bitwise-equal values; NaN never gets into a log.
    return code_ == other.code_ && id_ == other.id_ && start_ == other.start_ && end_ == other.end_ &&
           value_ == other.value_ && intValue_ == other.intValue_ && floatValue_ == other.floatValue_ &&
           versionTarget_ == other.versionTarget_ && osc_ == other.osc_ && sfx_ == other.sfx_;
}

} // namespace cmn
