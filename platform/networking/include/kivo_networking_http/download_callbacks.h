#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kivo::networking {

// What a show download reports, on the thread that runs it. Any may be empty.
struct DownloadCallbacks
{
    std::function<void(const std::string& status)> status;        // per file: "Downloading ..."
    std::function<void(const std::string& status)> reportStatus;  // the download as a whole
    std::function<void(const std::string& fileName, std::uint64_t received, std::uint64_t size)> progress;
    std::function<void(std::uint64_t totalBytes)> totalSize;      // once, before the first file
    std::function<void(const std::string& error)> error;          // a problem that does not stop the download
};

class IReportProgressCallback
{
public:
    virtual ~IReportProgressCallback() = default;
    virtual void ReportStatus(const std::string& status) = 0;
    virtual void ReportProgress(const std::string& fileName, std::uint64_t received, std::uint64_t size) = 0;
};

} // namespace kivo::networking
