/*
 * Reads a version text by cutting it at the first dot and converting both halves with the same
 * limit; the pair comes back only when both convert.
 */
#include "version_text.h"

namespace kivo::core_detail {

namespace {

std::optional<std::uint32_t> ParseNumber(const std::string& text, std::uint32_t maxValue)
{
    // Ten digits hold every 32-bit value and cannot overflow the 64-bit sum; leading zeros count
    // towards the ten.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > maxValue)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

} // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseVersionText(const std::string& text,
                                                                        std::uint32_t maxValue)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos)
        return std::nullopt;
    const auto majorNumber = ParseNumber(text.substr(0, dot), maxValue);
    // A second dot stays in this half and fails as a non-digit, so "1.2.3" gives nothing.
    const auto minorNumber = ParseNumber(text.substr(dot + 1), maxValue);
    if (!majorNumber || !minorNumber)
        return std::nullopt;
    return std::make_pair(*majorNumber, *minorNumber);
}

} // namespace kivo::core_detail
