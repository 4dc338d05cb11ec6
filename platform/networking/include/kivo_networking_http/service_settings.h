#pragma once

#include <cstdint>
#include <string>

namespace kivo::networking {

// Where the web service is and how long a call may wait. The application sets
// these from its general settings at start-up; calls that take no address use
// them. Safe to use from any thread.
class ServiceSettings
{
public:
    static constexpr const char* kDefaultBaseUrl = "http://127.0.0.1:8470/";
    static constexpr int kDefaultTimeoutMs = 15000;

    static std::string BaseUrl();
    static void SetBaseUrl(const std::string& url);

    // The longest a call waits without any data arriving; a call that is not
    // a file download also ends after twice this time in all.
    static int TimeoutMs();
    static void SetTimeoutMs(int milliseconds);

    // The largest show file a download accepts; a file listed larger is
    // refused before anything is fetched.
    static constexpr std::uint64_t kDefaultMaxFileBytes = std::uint64_t(8) << 30;
    static std::uint64_t MaxFileBytes();
    static void SetMaxFileBytes(std::uint64_t bytes);

    // A file download must end within four times the timeout plus its listed
    // size at this rate, however steadily the data trickles in.
    static constexpr std::uint64_t kDefaultMinFileRate = 16 * 1024;
    static std::uint64_t MinFileBytesPerSecond();
    static void SetMinFileBytesPerSecond(std::uint64_t bytesPerSecond);
    // The whole time one file of that size may take.
    static std::uint64_t FileDeadlineMs(std::uint64_t size);
};

} // namespace kivo::networking
