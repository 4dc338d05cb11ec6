#pragma once

#include "kivo_core/file_version.h"
#include "kivo_networking_http/download_plan.h"

#include <optional>
#include <string>

namespace kivo::networking {

// The newest version among the folder's change-log files that read, if any.
std::optional<cmn::FileVersion> NewestLocalChangelog(const std::string& showFolder);

// Why a served change log of this version is not installed in the folder,
// or "" when it may be: its major may be at most one past the newest local
// log's, so that one upload of 255.255 cannot end every later save and share.
// A folder without a log that reads has nothing to measure by.
std::string VersionOutOfReach(const std::string& showFolder, const cmn::FileVersion& served);

// Whether the folder holds the item's file with its size and SHA-256.
bool LocalFileMatches(const std::string& showFolder, const DownloadPlanItem& item);

// Lower-case hexadecimal SHA-256 of a file; empty when it cannot be read.
std::string Sha256OfFile(const std::string& path);

} // namespace kivo::networking
