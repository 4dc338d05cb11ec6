#pragma once

#include "kivo_security/key_data.h"

#include <filesystem>

namespace kivo_sec {

// The show's key data file: a small binary file holding the two key blocks,
// readable by its owner only.
class KeyDataFile
{
public:
    // Throws SecurityError when the file is missing, damaged or not key data.
    static KeyData Read(const std::filesystem::path& path);

    // Replaces the file atomically; the new file is readable by its owner only.
    static void Write(const std::filesystem::path& path, const KeyData& keys);

    // Two fresh random 32-byte blocks.
    static KeyData Generate();
};

} // namespace kivo_sec
