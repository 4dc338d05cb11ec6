#pragma once

#include "kivo_core/file_version.h"
#include "kivo_networking_http/download_plan.h"

#include <optional>
#include <string>

namespace kivo::networking {

// The newest version among the folder's change-log files that read, if any.
std::optional<cmn::FileVersion> NewestLocalChangelog(const std::string& showFolder);

// The last major version a change log can have: no share goes past it.
inline constexpr int kLastMajorVersion = 255;

// Why a served change log of this version is not installed in the folder,
// or "" when it may be: a log of the last major version only one major past
// the newest local log's (or a folder without one), so that one upload of
// 255.255 cannot end every later save and share, while a player that missed
// shares below it still catches up.
std::string VersionOutOfReach(const std::string& showFolder, const cmn::FileVersion& served);

// Whether the folder holds the item's file with its size and SHA-256.
bool LocalFileMatches(const std::string& showFolder, const DownloadPlanItem& item);

// Lower-case hexadecimal SHA-256 of a file; empty when it cannot be read.
std::string Sha256OfFile(const std::string& path);

} // namespace kivo::networking
