/*
 * Represents a change log by its version and modification time, either given directly or taken
 * from a file.
 */
#include "kivo_core/change_log.h"

#include "kivo_core/change_log_file.h"

namespace CL {

ChangeLog::ChangeLog(const cmn::KIVOVersion& version, std::uint32_t modificationTime)
    : version_(version), modificationTime_(modificationTime)
{
}

ChangeLog::ChangeLog(const std::filesystem::path& file, const std::filesystem::path& /*keyDataFile*/) : file_(file)
{
    // The whole file is read and checked, so a damaged one throws here; songs and paths are then
    // dropped.
    const ChangeLogFile::Loaded loaded = ChangeLogFile::Read(file);
    version_ = loaded.data.version;
    modificationTime_ = loaded.data.modificationTime;
}

bool operator==(const ChangeLog& a, const ChangeLog& b)
{
    return a.GetVersion() == b.GetVersion() && a.GetModificationTime() == b.GetModificationTime();
}

bool operator!=(const ChangeLog& a, const ChangeLog& b)
{
    return !(a == b);
}

bool operator<(const ChangeLog& a, const ChangeLog& b)
{
    // Ordering ignores the time: logs of one version can be unequal with neither less.
    return a.GetVersion() < b.GetVersion();
}

} // namespace CL
