/*
 * Compares two logs' contents by value, including their songs, network destinations and output
 * paths.
 */
#include "kivo_core/change_log_data.h"

namespace CL {

bool ChangeLogData::operator==(const ChangeLogData& other) const
{
    return version == other.version && modificationTime == other.modificationTime && songs == other.songs &&
           networks == other.networks && outputPaths == other.outputPaths;
}

} // namespace CL
