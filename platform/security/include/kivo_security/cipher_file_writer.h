#pragma once

#include "kivo_security/key_data.h"

#include <filesystem>
#include <string>

namespace kivo_sec {

// Writes content as a TwoFishCipherStream file, replacing the target
// atomically. Throws SecurityError when it cannot be written.
class CipherFileWriter
{
public:
    static void Write(const std::filesystem::path& path, const std::string& plain, const KeyData& keys);
};

} // namespace kivo_sec
