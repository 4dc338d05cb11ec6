/*
 * Cuts a path at its last slash or backslash.
 */
#include "kit/path.h"

namespace kit::path {

std::pair<std::string, std::string> split(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos)
        return {std::string(), path};
    std::string folder = path.substr(0, separator);
    // For "/a" the separator is at index 0, so it becomes the folder itself.
    if (folder.empty())
        folder = path.substr(0, 1);
    return {folder, path.substr(separator + 1)};
}

} // namespace kit::path
