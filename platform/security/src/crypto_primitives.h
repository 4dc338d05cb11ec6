#pragma once

#include "kit/stop_request.h"

#include <cstddef>
#include <string>

// Thin wrappers over libgcrypt; every function initialises it on first use.
namespace kivo_sec::crypto {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kIvSize = 16;
constexpr std::size_t kTagSize = 32;

std::string HmacSha256(const std::string& key, const std::string& data);
// A stop is seen between steps of a few MB; it ends with
// kit::StopRequest::Stopped.
std::string HmacSha256(const std::string& key, const char* data, std::size_t size,
                       const kit::StopRequest* stop = nullptr);
std::string Random(std::size_t count);
// Twofish-256 in counter mode; the same call enciphers and deciphers.
std::string TwofishCtr(const std::string& key, const std::string& iv, const std::string& data);
// The same in place, so that a large file is not held twice.
void TwofishCtrInPlace(const std::string& key, const std::string& iv, char* data, std::size_t size,
                       const kit::StopRequest* stop = nullptr);
bool ConstantTimeEqual(const std::string& a, const std::string& b);

} // namespace kivo_sec::crypto
