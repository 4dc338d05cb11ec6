/*
 * Maps event codes to display names and tells the codes that span a range of ticks from those that
 * mark one tick.
 */
#include "kivo_core/event_codes.h"

namespace codes {

const std::map<EventCode, std::string> editNameByKivoEventCode = {
    {kVamp, "Vamp"},     {kRepeat, "Repeat"},   {kCut, "Cut"},         {kTranspose, "Transpose"},
    {kTempoScale, "TempoScale"}, {kMarker, "Marker"}, {kClick, "Click"}, {kSkip, "Fermata"},
    {kCaesura, "Caesura"}, {kSfx, "Sfx"},       {kAmbientSfx, "Ambient Sfx"}, {kOsc, "OSC"},
};

std::string EditName(int code)
{
    // Checked before the cast, so that narrowing cannot fold an out-of-range int onto a known
    // code.
    if (code < 0 || code > 0xff)
        return std::string();
    const auto found = editNameByKivoEventCode.find(static_cast<EventCode>(code));
    return found == editNameByKivoEventCode.end() ? std::string() : found->second;
}

bool IsKnownEventCode(int code)
{
    return code >= 0 && code <= 0xff && editNameByKivoEventCode.count(static_cast<EventCode>(code)) != 0;
}

bool IsPairedCode(int code)
{
    // Marker, Caesura, Sfx and Osc reach the default, and KivoEvent then sets their end to their
    // start.
    switch (code) {
    case kVamp:
    case kRepeat:
    case kCut:
    case kTranspose:
    case kTempoScale:
    case kClick:
    case kSkip:
    case kAmbientSfx:
        return true;
    default:
        return false;
    }
}

} // namespace codes
