/*
 * Reads a two-part file version from text or from the end of a file name, prints it and orders
 * versions by major, then minor.
 */
#include "kivo_core/file_version.h"

#include "version_text.h"

namespace cmn {

namespace {

constexpr const char kExtension[] = ".logdata";

} // namespace

std::optional<FileVersion> FileVersion::Parse(const std::string& text)
{
    // The limit of 0xff matches the casts to uint8_t below.
    const auto parsed = kivo::core_detail::ParseVersionText(text, 0xff);
    if (!parsed)
        return std::nullopt;
    return FileVersion(static_cast<std::uint8_t>(parsed->first), static_cast<std::uint8_t>(parsed->second));
}

// The version is what stands between the last dash and the extension: "show-1.2.logdata" has the
// stem "show-1.2" and parses "1.2". A name made of the extension alone is refused.
std::optional<FileVersion> FileVersion::FromFileName(const std::string& fileName)
{
    const size_t extensionLength = sizeof(kExtension) - 1;
    if (fileName.size() <= extensionLength ||
        fileName.compare(fileName.size() - extensionLength, extensionLength, kExtension) != 0)
        return std::nullopt;
    const std::string stem = fileName.substr(0, fileName.size() - extensionLength);
    const size_t dash = stem.rfind('-');
    const size_t separator = stem.find_last_of("/\\");
    // A dash before the last path separator belongs to a directory, as in "a-b/show.logdata", and
    // is no version mark.
    if (dash == std::string::npos || (separator != std::string::npos && separator > dash))
        return std::nullopt;
    return Parse(stem.substr(dash + 1));
}

std::string FileVersion::GetAsString() const
{
    return std::to_string(major) + "." + std::to_string(minor);
}

bool FileVersion::operator<(const FileVersion& other) const
{
    return major != other.major ? major < other.major : minor < other.minor;
}

} // namespace cmn
