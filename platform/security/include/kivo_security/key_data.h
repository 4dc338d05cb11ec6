#pragma once

#include <cstdint>
#include <vector>

namespace kivo_sec {

using DataVector = std::vector<std::uint8_t>;

// The key material of one show: two blocks from which the cipher derives its
// keys. Both blocks are needed to decode anything.
struct KeyData
{
    DataVector first;
    DataVector second;
};

} // namespace kivo_sec
