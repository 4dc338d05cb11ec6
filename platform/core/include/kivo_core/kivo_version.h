#pragma once

#include <cstdint>
#include <string>

namespace cmn {

// A change-log version, major.minor. The text form is "<major>.<minor>" in
// decimal, the same in GetAsString() and in change-log file names.
class KIVOVersion {
public:
    KIVOVersion() = default;
    KIVOVersion(std::uint16_t majorNumber, std::uint16_t minorNumber) : major(majorNumber), minor(minorNumber) {}

    std::uint16_t GetMajor() const { return major; }
    std::uint16_t GetMinor() const { return minor; }

    std::string GetAsString() const;
    // Reads "<major>.<minor>" (each 0 to 65535, digits only). On a text that
    // is not such a version the value stays as it was and the result is false.
    bool SetWithString(const std::string& text);

    bool operator==(const KIVOVersion& other) const { return major == other.major && minor == other.minor; }
    bool operator!=(const KIVOVersion& other) const { return !(*this == other); }
    bool operator<(const KIVOVersion& other) const;
    bool operator>(const KIVOVersion& other) const { return other < *this; }
    bool operator<=(const KIVOVersion& other) const { return !(other < *this); }
    bool operator>=(const KIVOVersion& other) const { return !(*this < other); }

    std::uint16_t major = 0;
    std::uint16_t minor = 0;
};

} // namespace cmn
