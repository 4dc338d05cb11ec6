#pragma once

#include "kivo_networking_http/download_callbacks.h"
#include "kivo_networking_http/download_plan.h"
#include "kivo_core/show_info.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace kivo_download {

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

// Fetches the plan's files into the plan's show folder, one after the other.
// Each file goes to a temporary beside its target and replaces it only once
// it arrived whole with the listed size and SHA-256; files already replaced
// stay when a later one fails. Stops between chunks once `cancel` is true and
// returns normally. `baseUrl` empty means the configured address. Returns the
// show's record with the name and customer the service gave (id and folder
// stay empty). Throws DownloadException; nothing is written when the plan
// names an unsafe file.
ShowInfo PerformShowDownload(const std::string& credential,
                             const std::shared_ptr<kivo::networking::DownloadCallbacks>& callbacks,
                             std::atomic<bool>* cancel, const std::string& baseUrl, int productType,
                             const kivo::networking::DownloadPlan& plan);

} // namespace kivo_download
