#pragma once

#include <cstdint>
#include <map>
#include <string>

// One-letter codes of the change-log events.
namespace codes {

using EventCode = std::uint8_t;

constexpr EventCode kVamp = '@';
constexpr EventCode kRepeat = 'A';
constexpr EventCode kCut = 'B';
constexpr EventCode kTranspose = 'C';
constexpr EventCode kTempoScale = 'D';
constexpr EventCode kMarker = 'E';
constexpr EventCode kClick = 'L';
constexpr EventCode kSkip = 'M';  // the skip is CL::Fermata
constexpr EventCode kCaesura = 'N';
constexpr EventCode kSfx = 'Q';
constexpr EventCode kAmbientSfx = 'R';
constexpr EventCode kOsc = 'S';

// Event code to edit name, in ascending code order. The map is constant:
// look codes up with find() or EditName(), which never insert.
extern const std::map<EventCode, std::string> editNameByKivoEventCode;

// The edit name of a code; empty for a code the map lacks.
std::string EditName(int code);

// Whether the code is one of the event codes above.
bool IsKnownEventCode(int code);

// Whether events of this code span a range (start to end) rather than a point.
bool IsPairedCode(int code);

} // namespace codes
