#pragma once

#include "kivo_networking_http/download_callbacks.h"
#include "kivo_networking_http/download_plan.h"
#include "kivo_core/show_info.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace kivo_download {

// The files of a download that have all arrived: each by its name in the
// show folder, with the place where it waits until the set is installed.
using StagedFiles = std::map<std::string, std::filesystem::path>;
// Reads the arrived files as the application will; throws a std::exception
// that says which file does not read and why, and then nothing is replaced.
using StagedFilesCheck = std::function<void(const StagedFiles& staged)>;

// A show download that failed; the text is for the user and never holds the
// credential.
class DownloadException : public std::runtime_error
{
public:
    explicit DownloadException(const std::string& message)
        : std::runtime_error(message)
    {
    }
};

// Fetches the plan's files, one after the other, into a staging folder beside
// the plan's show folder; each must arrive whole with the listed size and
// SHA-256, and a change log must read. Only when every file has arrived do
// they replace the show's files, as one set; a failure or a cancel leaves the
// show's files as they were. Stops between chunks once `cancel` is true and
// returns normally. `baseUrl` empty means the configured address. Returns the
// show's record with the name and customer the service gave (id and folder
// stay empty). Throws DownloadException, whose text says that the previous
// files were kept; nothing is written when the plan names an unsafe file, a
// change log of the last major version more than one past the show's newest
// local one,
// or more files than a file list may hold.
ShowInfo PerformShowDownload(const std::string& credential,
                             const std::shared_ptr<kivo::networking::DownloadCallbacks>& callbacks,
                             std::atomic<bool>* cancel, const std::string& baseUrl, int productType,
                             const kivo::networking::DownloadPlan& plan);
// The same; once every file has arrived, `check` (when set) reads them
// before they replace anything.
ShowInfo PerformShowDownload(const std::string& credential,
                             const std::shared_ptr<kivo::networking::DownloadCallbacks>& callbacks,
                             std::atomic<bool>* cancel, const std::string& baseUrl, int productType,
                             const kivo::networking::DownloadPlan& plan, const StagedFilesCheck& check);

} // namespace kivo_download
