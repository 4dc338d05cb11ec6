#include "kivo_networking_http/service_settings.h"

#include <algorithm>
#include <mutex>

namespace kivo::networking {

namespace {

std::mutex& Mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& Url()
{
    static std::string url = ServiceSettings::kDefaultBaseUrl;
    return url;
}

int& Timeout()
{
    static int timeout = ServiceSettings::kDefaultTimeoutMs;
    return timeout;
}

} // namespace

std::string ServiceSettings::BaseUrl()
{
    std::lock_guard<std::mutex> lock(Mutex());
    return Url();
}

void ServiceSettings::SetBaseUrl(const std::string& url)
{
    std::lock_guard<std::mutex> lock(Mutex());
    Url() = url.empty() ? std::string(kDefaultBaseUrl) : url;
}

int ServiceSettings::TimeoutMs()
{
    std::lock_guard<std::mutex> lock(Mutex());
    return Timeout();
}

void ServiceSettings::SetTimeoutMs(int milliseconds)
{
    std::lock_guard<std::mutex> lock(Mutex());
    Timeout() = std::clamp(milliseconds, 100, 600000);
}

} // namespace kivo::networking
