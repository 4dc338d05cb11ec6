#pragma once

#include <filesystem>
#include <string>

namespace kivo_sec {

// Writes a whole file through a temporary beside it and a rename, so readers
// see the old or the new content, never a part. Throws SecurityError.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, bool ownerOnly);

} // namespace kivo_sec
