#pragma once

#include "osc_message.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kivo::osc {

// Reads the message of one datagram of size bytes; consumed tells how many
// of them it used. Throws std::runtime_error for a datagram it cannot read.
// Never reads past size.
OscMessage ParseOscMessage(const char* data, std::size_t size, std::size_t& consumed);

// Reads one zero-padded string from the n bytes at data; used tells how many
// bytes it takes with its padding.
std::string ReadOscString(const char* data, std::size_t n, std::size_t& used);

// The types of a type tag string, which must begin with ','.
std::vector<OscParamType> OscTypesFromTags(const std::string& tags);

// The tag character of a type.
char OscTagOf(OscParamType type);

} // namespace kivo::osc
