#pragma once

#include "kivo_core/kivo_version.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cmn {

// A two-byte change-log version as written in file names
// "<base>-<major>.<minor>.logdata". Every part of the application that reads
// a version from a file name uses FromFileName, so "Show-1.2.logdata" and
// "Show-11.2.logdata" are never confused.
class FileVersion {
public:
    FileVersion() = default;
    FileVersion(std::uint8_t majorNumber, std::uint8_t minorNumber) : major(majorNumber), minor(minorNumber) {}

    // "<major>.<minor>", each decimal digits only, 0 to 255; anything else
    // (empty parts, signs, blanks, letters, 256) is not a version.
    static std::optional<FileVersion> Parse(const std::string& text);

    // The version of a change-log file name (a path is accepted): the text
    // between the last '-' and the ".logdata" ending. Not a version when the
    // name does not end in ".logdata", has no '-' before it, or the text
    // between does not parse.
    static std::optional<FileVersion> FromFileName(const std::string& fileName);

    std::string GetAsString() const;
    KIVOVersion ToKIVOVersion() const { return KIVOVersion(major, minor); }

    bool operator==(const FileVersion& other) const { return major == other.major && minor == other.minor; }
    bool operator!=(const FileVersion& other) const { return !(*this == other); }
    bool operator<(const FileVersion& other) const;
    bool operator>(const FileVersion& other) const { return other < *this; }
    bool operator<=(const FileVersion& other) const { return !(other < *this); }
    bool operator>=(const FileVersion& other) const { return !(*this < other); }

    std::uint8_t major = 0;
    std::uint8_t minor = 0;
};

} // namespace cmn
