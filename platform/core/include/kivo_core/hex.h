#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a hexadecimal text ("0aFF" -> {0x0a, 0xff}); blanks around
// it are ignored. Throws std::invalid_argument for an odd length or a
// character that is not a hexadecimal digit.
std::vector<std::uint8_t> convertHexToVec(const std::string& text);
