#pragma once

#include "kit/numeric_string_compare.h"
#include "kivo_core/kivo_version.h"
#include "kivo_core/network_path.h"
#include "kivo_core/output_path.h"
#include "kivo_core/song_log.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace CL {

// Everything a change-log file holds: its version and modification time,
// one log per song (songs in numeric order), the OSC network destinations
// and the show's output paths.
struct ChangeLogData {
    cmn::KIVOVersion version;
    std::uint32_t modificationTime = 0;  // seconds since 1970-01-01 UTC
    std::map<std::string, SongLog, kit::NumericStringCompare> songs;
    NetworkPathVectorT networks;
    std::vector<OutputPath> outputPaths;

    bool operator==(const ChangeLogData& other) const;
    bool operator!=(const ChangeLogData& other) const { return !(*this == other); }
};

} // namespace CL
