#pragma once

#include "kivo_core/output_path.h"

#include <cstddef>
#include <map>
#include <string>

namespace kivo::qt {

// The show folder's record of the device each output path plays on this
// machine: {"outputpaths":[{"id":...,"hwid":...},...]}, compact, the entries
// in the byte order of their identifiers.
class OutputPathDevicesFile
{
public:
    using PathMap = std::map<std::string, CL::OutputPath>;

    static constexpr const char* kFileName = "outputpathdevices.json";
    // Some 60 bytes a path: room for tens of thousands of them.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    // Paths with their identifier and device identifier only. Throws
    // std::runtime_error for a missing, unreadable, oversized or malformed
    // file, or one that is not a regular file.
    static PathMap Read(const std::string& path);
    // The file's text read as Read reads it.
    static PathMap Parse(const std::string& text);
    // Replaces the file in one step; throws std::runtime_error and leaves
    // the old file as it was when that fails.
    static void Write(const std::string& path, const PathMap& paths);
    // The document Write puts in the file.
    static std::string Serialize(const PathMap& paths);
};

} // namespace kivo::qt
