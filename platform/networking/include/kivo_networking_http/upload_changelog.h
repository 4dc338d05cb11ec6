#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::networking {

// Sends a change-log file of the show folder to the web service as version
// major.minor, authorised by the show's director data. True when the service
// stored it; false otherwise (the reason goes to standard error, never the
// credential). `changelogFileName` may be bare or a path inside the folder.
bool UploadChangelog(const std::vector<std::uint8_t>& authorisation, const std::string& changelogFileName,
                     unsigned major, unsigned minor, const std::string& credential, const std::string& showFolder,
                     int productType);

} // namespace kivo::networking
