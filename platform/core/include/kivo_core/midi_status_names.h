#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace std_midi::sb {

// Display names of MIDI status bytes: channel messages by their kind (the
// channel bits clear), system messages by their whole byte. A byte not in
// the table has no name: look it up with find() or at().
extern const std::map<std::uint8_t, std::string> status_names;

} // namespace std_midi::sb
