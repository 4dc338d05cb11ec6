#pragma once

#include "kivo_security/cipher_stream.h"
#include "kivo_security/key_data.h"

#include "kit/stop_request.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace kivo_sec {

// Twofish-256 in counter mode with an HMAC-SHA256 over everything before the
// tag (encrypt-then-MAC). Layout, little-endian:
//   0  "KVCS"   4  format (1)   5  zero[3]   8  plain length (u64)
//   16 key check (8)   24 IV (16)   40 cipher text   end-32 HMAC tag
// The keys come from both key blocks together, so a wrong block is always
// reported as a wrong key, never as garbage content.
class TwoFishCipherStream : public CipherStream
{
public:
    // The largest file the constructor reads.
    static constexpr std::uint64_t kMaxFileBytes = 512ULL * 1024 * 1024;

    // Decodes the file; throws SecurityError when it is missing, not a
    // regular file, past kMaxFileBytes, not enciphered, truncated, tampered
    // with or enciphered with other keys.
    TwoFishCipherStream(const std::filesystem::path& path, const DataVector& first, const DataVector& second);

    static std::string Encode(const std::string& plain, const KeyData& keys);
    // `what` names the data in error texts (a file name, "the download").
    static std::string Decode(const std::string& enciphered, const KeyData& keys, const std::string& what);
    // The same in the buffer itself, which becomes the plain content: the
    // data is never held twice. Ends with kit::StopRequest::Stopped once
    // `stop` is requested.
    static std::string Decode(std::string&& enciphered, const KeyData& keys, const std::string& what,
                              const kit::StopRequest* stop = nullptr);
};

} // namespace kivo_sec
