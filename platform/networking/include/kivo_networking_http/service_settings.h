#pragma once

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
};

} // namespace kivo::networking
