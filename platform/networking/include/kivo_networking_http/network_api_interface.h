#pragma once

#include "kivo_networking_http/api_result.h"
#include "kivo_networking_http/changelog_info.h"
#include "kivo_networking_http/download_plan.h"
#include "kivo_networking_http/show_file_list.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kivo::networking {

// The web-service client. Every call is synchronous on the calling thread
// (the network work runs on a private thread meanwhile, so no events of the
// caller's thread are processed) and ends within the configured timeouts.
// Failures come back as a status and a message; nothing throws.
class NetworkApiInterface
{
public:
    static constexpr ApiStatus API_SUCCESS = kivo::networking::API_SUCCESS;
    static constexpr ApiStatus API_BAD_REQUEST = kivo::networking::API_BAD_REQUEST;
    static constexpr ApiStatus API_UNAUTHORIZED = kivo::networking::API_UNAUTHORIZED;
    static constexpr ApiStatus API_NOT_FOUND = kivo::networking::API_NOT_FOUND;
    static constexpr ApiStatus API_CONFLICT = kivo::networking::API_CONFLICT;
    static constexpr ApiStatus API_SERVER_ERROR = kivo::networking::API_SERVER_ERROR;
    static constexpr ApiStatus API_NETWORK_ERROR = kivo::networking::API_NETWORK_ERROR;
    static constexpr ApiStatus API_BAD_RESPONSE = kivo::networking::API_BAD_RESPONSE;

    // An empty address means ServiceSettings::BaseUrl(). Plain http is used
    // only for loopback hosts; any other host needs https.
    explicit NetworkApiInterface(const std::string& baseUrl = {});

    // Later requests act for the show with this credential.
    void SetCredential(const std::string& credential, int credentialType);
    // Later requests end at once, as a network error, when `cancel` becomes
    // true; the flag must outlive them.
    void SetCancelFlag(const std::atomic<bool>* cancel);

    // A list of more files than this is refused: a show of 100 songs with 40
    // stems each and its score lists some 4,000.
    static constexpr std::size_t kMaxShowFiles = 10000;

    ApiResult<ShowFileList> GetAllShowFiles() const;
    ApiResult<ChangelogInfoList> GetAvailableLogs() const;
    ApiResult<ChangelogInfo> GetLatestLog() const;
    ApiResult<ChangelogFullInfo> GetChangelogLinkByVersion(std::uint8_t major, std::uint8_t minor) const;

    static DownloadPlan GetDownloadPlan(const ShowFileList& files);
    // The items of `plan` that are missing or out of date in `showFolder`:
    // a file whose size or SHA-256 differs, a change log newer than every one
    // in the folder. Items with unsafe names are dropped.
    static DownloadPlan ValidateDownloadPlan(const DownloadPlan& plan, const std::string& showFolder);

    const std::string& GetBaseUrl() const { return baseUrl_; }

private:
    std::string baseUrl_;
    std::string credential_;
    int credentialType_ = 0;
    const std::atomic<bool>* cancel_ = nullptr;
};

} // namespace kivo::networking
