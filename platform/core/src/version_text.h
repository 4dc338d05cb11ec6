#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kivo::core_detail {

// "<major>.<minor>", both decimal digits only and at most maxValue; the one
// reader of version texts behind KIVOVersion and FileVersion.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseVersionText(const std::string& text,
                                                                        std::uint32_t maxValue);

} // namespace kivo::core_detail
