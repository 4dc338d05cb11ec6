/*
 * Turns hexadecimal text into bytes, two digits to a byte, and throws std::invalid_argument on
 * malformed input. Blank text gives an empty vector.
 */
#include "kivo_core/hex.h"

#include <stdexcept>

namespace {

// Returns -1 for a character that is no digit, which the caller tests before it combines two
// digits.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::vector<std::uint8_t> convertHexToVec(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    const std::string hex = text.substr(first, last - first + 1);
    // Counted after the outer whitespace is trimmed, so a trailing newline does not matter;
    // whitespace between digits is still rejected below.
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("A hexadecimal key has an odd number of digits.");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            throw std::invalid_argument("A hexadecimal key holds a character that is not a hexadecimal digit.");
        // For "7f" this is 7 * 16 + 15 = 127.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}
