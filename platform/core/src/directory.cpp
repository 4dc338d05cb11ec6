/*
 * Creates a folder with its missing parents, ignoring an empty path and throwing on failure.
 */
#include "kivo_core/directory.h"

#include <filesystem>

namespace kivo {

void MakeDirectoryIfNeeded(const std::string& folder)
{
    if (folder.empty())
        return;
    std::filesystem::create_directories(std::filesystem::path(folder));
}

} // namespace kivo
