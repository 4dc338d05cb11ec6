/*
 * Holds the network settings shared by the whole process and works out how long one file may take.
 * Each value is a local static set to its default on first use, so the start-up order of source
 * files does not matter. Getters return copies and setters write under one shared mutex, so
 * threads may mix them.
 */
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

std::uint64_t& MaxFile()
{
    static std::uint64_t bytes = ServiceSettings::kDefaultMaxFileBytes;
    return bytes;
}

std::uint64_t& MinRate()
{
    static std::uint64_t rate = ServiceSettings::kDefaultMinFileRate;
    return rate;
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
    // Zero or a negative time becomes 100 ms, and anything above ten minutes becomes 600000 ms.
    Timeout() = std::clamp(milliseconds, 100, 600000);
}

std::uint64_t ServiceSettings::MaxFileBytes()
{
    std::lock_guard<std::mutex> lock(Mutex());
    return MaxFile();
}

void ServiceSettings::SetMaxFileBytes(std::uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(Mutex());
    MaxFile() = bytes == 0 ? kDefaultMaxFileBytes : bytes;
}

std::uint64_t ServiceSettings::MinFileBytesPerSecond()
{
    std::lock_guard<std::mutex> lock(Mutex());
    return MinRate();
}

void ServiceSettings::SetMinFileBytesPerSecond(std::uint64_t bytesPerSecond)
{
    std::lock_guard<std::mutex> lock(Mutex());
    MinRate() = bytesPerSecond == 0 ? kDefaultMinFileRate : bytesPerSecond;
}

std::uint64_t ServiceSettings::FileDeadlineMs(std::uint64_t size)
{
    // The mutex is not recursive, so this uses Timeout() and MinRate(); calling TimeoutMs() here
    // would lock it twice. Example: a timeout of 1000 ms, a rate of 1000 and a size of 2500 give
    // 4000 + 2000 + 500 = 6500 ms.
    std::lock_guard<std::mutex> lock(Mutex());
    // Sizes are capped far below where this could overflow.
    return 4 * static_cast<std::uint64_t>(Timeout()) + size / MinRate() * 1000 + (size % MinRate()) * 1000 / MinRate();
}

} // namespace kivo::networking
