#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::networking {

// One file of a show as the web service lists it.
struct ShowFileEntry
{
    std::string fileType;  // "FILE" or "LOG"
    std::string name;      // relative inside the show folder; a bare name for a change log
    std::uint64_t size = 0;
    std::string sha256;    // lower-case hexadecimal
    std::int32_t major = 0; // change logs only
    std::int32_t minor = 0;
};

struct ShowFileList
{
    std::string showName;
    std::string customerName;
    std::vector<ShowFileEntry> files;
};

} // namespace kivo::networking
