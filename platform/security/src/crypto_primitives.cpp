/*
 * Wraps libgcrypt for keyed hashing, random bytes and Twofish, and turns the error codes it checks
 * into SecurityError. Each operation that needs the library first passes through its one-time
 * setup. Hashing and enciphering open a handle per call, so calls share no cipher state, and feed
 * large input in steps with a stop check before each.
 */
#include "crypto_primitives.h"

#include "kivo_security/security_error.h"

#include <gcrypt.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace kivo_sec::crypto {

namespace {

// If the version check throws, call_once leaves the flag unset and the next caller tries again;
// concurrent first callers wait until the setup is finished.
void EnsureInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gcry_check_version(GCRYPT_VERSION))
            throw SecurityError("The cipher library is older than the one the program was built with.");
        // Keys live in ordinary memory; the library's secure pool is not needed.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

void Check(gcry_error_t error, const char* what)
{
    if (error)
        throw SecurityError(std::string("Cipher failure (") + what + "): " + gcry_strerror(error));
}

// The most one library call works on before a stop is checked again; a
// whole number of cipher blocks, so the counter runs on unbroken.
constexpr std::size_t kStepBytes = 1024 * 1024;

struct MacCloser
{
    void operator()(gcry_mac_hd_t handle) const { gcry_mac_close(handle); }
};

struct CipherCloser
{
    void operator()(gcry_cipher_hd_t handle) const { gcry_cipher_close(handle); }
};

} // namespace

std::string HmacSha256(const std::string& key, const std::string& data)
{
    return HmacSha256(key, data.data(), data.size());
}

std::string HmacSha256(const std::string& key, const char* data, std::size_t size, const kit::StopRequest* stop)
{
    EnsureInitialised();
    gcry_mac_hd_t raw = nullptr;
    Check(gcry_mac_open(&raw, GCRY_MAC_HMAC_SHA256, 0, nullptr), "mac open");
    // Takes ownership only after the open has succeeded; from here a throw, a stop included, still
    // closes the handle.
    std::unique_ptr<gcry_mac_handle, MacCloser> handle(raw);
    Check(gcry_mac_setkey(raw, key.data(), key.size()), "mac key");
    // 2.5 MiB goes in as 1, 1 and 0.5 MiB. Empty data skips the loop and gives the tag of an empty
    // message.
    for (std::size_t done = 0; done < size;) {
        kit::StopRequest::Check(stop);
        const std::size_t step = std::min(size - done, kStepBytes);
        Check(gcry_mac_write(raw, data + done, step), "mac write");
        done += step;
    }
    std::string out(kTagSize, '\0');
    size_t length = out.size();
    Check(gcry_mac_read(raw, out.data(), &length), "mac read");
    out.resize(length);
    return out;
}

std::string Random(std::size_t count)
{
    EnsureInitialised();
    std::string out(count, '\0');
    gcry_randomize(out.data(), out.size(), GCRY_STRONG_RANDOM);
    return out;
}

// Works on a copy, so the caller's data stays as it was.
std::string TwofishCtr(const std::string& key, const std::string& iv, const std::string& data)
{
    std::string out = data;
    TwofishCtrInPlace(key, iv, out.data(), out.size());
    return out;
}

// The counter starts from iv, so the same key and iv are needed to get the text back. A new text
// under the same key needs a new iv, or the key stream would repeat.
void TwofishCtrInPlace(const std::string& key, const std::string& iv, char* data, std::size_t size,
                       const kit::StopRequest* stop)
{
    EnsureInitialised();
    gcry_cipher_hd_t raw = nullptr;
    Check(gcry_cipher_open(&raw, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_CTR, 0), "cipher open");
    std::unique_ptr<gcry_cipher_handle, CipherCloser> handle(raw);
    Check(gcry_cipher_setkey(raw, key.data(), key.size()), "cipher key");
    Check(gcry_cipher_setctr(raw, iv.data(), iv.size()), "cipher counter");
    for (std::size_t done = 0; done < size;) {
        kit::StopRequest::Check(stop);
        const std::size_t step = std::min(size - done, kStepBytes);
        Check(gcry_cipher_encrypt(raw, data + done, step, nullptr, 0), "cipher");
        done += step;
    }
}

// Collects the differences of every byte pair instead of stopping at the first, so the time taken
// does not tell how many leading bytes matched. Unequal lengths return at once.
bool ConstantTimeEqual(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace kivo_sec::crypto
