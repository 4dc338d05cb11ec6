#pragma once

#include <cstdint>
#include <ostream>

namespace kivo::core_detail {

// Little-endian numbers for the binary forms of the timeline records.
inline void PutLittleEndian(std::ostream& stream, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        stream.put(static_cast<char>((value >> (8 * i)) & 0xffu));
}

} // namespace kivo::core_detail
