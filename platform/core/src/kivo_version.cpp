/*
 * Parses, prints and orders a two-part version whose parts go up to 0xffff.
 */
#include "kivo_core/kivo_version.h"

#include "version_text.h"

namespace cmn {

std::string KIVOVersion::GetAsString() const
{
    return std::to_string(major) + "." + std::to_string(minor);
}

// Text that does not parse returns false and leaves the old version in place.
bool KIVOVersion::SetWithString(const std::string& text)
{
    const auto parsed = kivo::core_detail::ParseVersionText(text, 0xffff);
    if (!parsed)
        return false;
    major = static_cast<std::uint16_t>(parsed->first);
    minor = static_cast<std::uint16_t>(parsed->second);
    return true;
}

bool KIVOVersion::operator<(const KIVOVersion& other) const
{
    // Compared as numbers, so 1.9 comes before 1.10, which text order would reverse.
    return major != other.major ? major < other.major : minor < other.minor;
}

} // namespace cmn
