#pragma once

#include "kivo_core/kivo_version.h"

#include <cstdint>
#include <filesystem>

namespace CL {

// Descriptor of one change-log version: its version and modification time,
// read from a file or given (a server's entry).
class ChangeLog {
public:
    ChangeLog() = default;
    ChangeLog(const cmn::KIVOVersion& version, std::uint32_t modificationTime);
    // Reads the file's version and modification time. The key data file is
    // accepted for callers that pass it; our change logs are not enciphered.
    // Throws ChangeLogFileError or ChangeLogVersionError like ChangeLogFile::Read.
    explicit ChangeLog(const std::filesystem::path& file,
                       const std::filesystem::path& keyDataFile = std::filesystem::path());

    const cmn::KIVOVersion& GetVersion() const { return version_; }
    std::uint32_t GetModificationTime() const { return modificationTime_; }
    const std::filesystem::path& GetFilePath() const { return file_; }

private:
    cmn::KIVOVersion version_;
    std::uint32_t modificationTime_ = 0;
    std::filesystem::path file_;
};

// Same version and modification time.
bool operator==(const ChangeLog& a, const ChangeLog& b);
bool operator!=(const ChangeLog& a, const ChangeLog& b);
// Version order.
bool operator<(const ChangeLog& a, const ChangeLog& b);

} // namespace CL
