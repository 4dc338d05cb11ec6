#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo::networking {

// One change-log version held by the web service.
struct ChangelogInfo
{
    std::uint8_t major = 0;    // byte 0
    std::uint8_t minor = 0;    // byte 1
    std::uint32_t modified = 0; // seconds since 1970-01-01 UTC
};
static_assert(offsetof(ChangelogInfo, major) == 0 && offsetof(ChangelogInfo, minor) == 1);

using ChangelogInfoList = std::vector<ChangelogInfo>;

// What is needed to download one version: hand all four to KIVODownloader.
struct ChangelogFullInfo
{
    std::string link;     // relative to the service's base address
    std::string key;      // content key, hexadecimal
    std::string token;    // one-time download token
    std::string fileName; // a bare "<base>-<major>.<minor>.logdata"
};

} // namespace kivo::networking
