/*
 * Enciphers content with Twofish in counter mode and authenticates it with HMAC-SHA256, in a
 * format of header, ciphertext and tag. Separate keys for the two are derived from the show's key
 * blocks. Decoding goes from cheap to costly: structure and lengths, then the key check, then the
 * tag over everything before it, and only then is the text deciphered. The constructor does this
 * for a file and leaves the plain text in the stream.
 */
#include "kivo_security/two_fish_cipher_stream.h"

#include "crypto_primitives.h"
#include "kivo_security/security_error.h"

#include "kit/regular_file.h"

#include <cstdint>
#include <cstring>

namespace kivo_sec {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'C', 'S'};
constexpr std::uint8_t kFormat = 1;
constexpr std::size_t kLengthAt = 8;
constexpr std::size_t kCheckAt = 16;
constexpr std::size_t kCheckSize = 8;
constexpr std::size_t kIvAt = 24;
// 40 bytes: magic, format and three zero bytes up to 8, then length, key check and IV.
constexpr std::size_t kHeaderSize = kIvAt + crypto::kIvSize;

struct StreamKeys
{
    std::string cipher;
    std::string mac;
    std::string check;
};

std::string AsString(const DataVector& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A master hash of both blocks is hashed again under a label per purpose, so no key serves two
// tasks. The check is the first 8 bytes of such a hash and sits readable in the header.
StreamKeys DeriveKeys(const DataVector& first, const DataVector& second)
{
    if (first.empty() || second.empty())
        throw SecurityError("The show's key data is empty.");
    // The length is put in front so that the size of the second block also counts in the hash.
    std::string secondWithLength;
    const auto size = static_cast<std::uint32_t>(second.size());
    for (int i = 0; i < 4; ++i)
        secondWithLength.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    secondWithLength += AsString(second);
    const std::string master = crypto::HmacSha256(AsString(first), secondWithLength);
    return {crypto::HmacSha256(master, "kivo cipher key"), crypto::HmacSha256(master, "kivo mac key"),
            crypto::HmacSha256(master, "kivo key check").substr(0, kCheckSize)};
}

void PutU64(std::string& out, std::size_t at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetU64(const std::string& in, std::size_t at)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

} // namespace

TwoFishCipherStream::TwoFishCipherStream(const std::filesystem::path& path, const DataVector& first,
                                         const DataVector& second)
{
    const std::string name = path.filename().string();
    std::string bytes;
    try {
        bytes = kit::ReadRegularFile(path, kMaxFileBytes);
    } catch (const kit::FileReadError& failure) {
        if (failure.kind() == kit::FileReadError::Kind::Missing)
            throw SecurityError("The enciphered file '" + name + "' cannot be opened.");
        throw SecurityError("The enciphered file '" + name + "' is not read: " + failure.what() + ".");
    }
    stream_.str(Decode(std::move(bytes), {first, second}, "'" + name + "'"));
}

// The output is 72 bytes longer than plain: 100 bytes become 40 + 100 + 32 = 172. A fresh random
// IV makes two runs over the same text differ.
std::string TwoFishCipherStream::Encode(const std::string& plain, const KeyData& keys)
{
    const StreamKeys streamKeys = DeriveKeys(keys.first, keys.second);
    std::string out(kHeaderSize, '\0');
    out.replace(0, sizeof kMagic, kMagic, sizeof kMagic);
    out[4] = static_cast<char>(kFormat);
    PutU64(out, kLengthAt, plain.size());
    out.replace(kCheckAt, kCheckSize, streamKeys.check);
    const std::string iv = crypto::Random(crypto::kIvSize);
    out.replace(kIvAt, crypto::kIvSize, iv);
    out += crypto::TwofishCtr(streamKeys.cipher, iv, plain);
    // Taken over header and ciphertext together, so a change to the length or the IV is noticed
    // too; it has to come last.
    out += crypto::HmacSha256(streamKeys.mac, out);
    return out;
}

// Copies the input for callers that keep theirs.
std::string TwoFishCipherStream::Decode(const std::string& enciphered, const KeyData& keys, const std::string& what)
{
    return Decode(std::string(enciphered), keys, what);
}

std::string TwoFishCipherStream::Decode(std::string&& enciphered, const KeyData& keys, const std::string& what,
                                        const kit::StopRequest* stop)
{
    if (enciphered.size() < sizeof kMagic || enciphered.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
        throw SecurityError(what + " is not an enciphered file.");
    if (enciphered.size() < kHeaderSize + crypto::kTagSize)
        throw SecurityError(what + " is truncated.");
    if (static_cast<std::uint8_t>(enciphered[4]) != kFormat)
        throw SecurityError(what + " was enciphered in a newer format than this version can read.");
    const std::uint64_t length = GetU64(enciphered, kLengthAt);
    // Cannot wrap, as the size was checked above. 172 bytes leave 100, which must equal the
    // announced length exactly.
    const std::uint64_t available = enciphered.size() - kHeaderSize - crypto::kTagSize;
    if (length > available)
        throw SecurityError(what + " is truncated.");
    if (length < available)
        throw SecurityError(what + " is damaged: it holds more data than its header announces.");

    const StreamKeys streamKeys = DeriveKeys(keys.first, keys.second);
    // Asked before the tag, so that wrong keys get their own message instead of passing for
    // damage.
    if (!crypto::ConstantTimeEqual(enciphered.substr(kCheckAt, kCheckSize), streamKeys.check))
        throw SecurityError(what + " was enciphered with other keys than this show's key data.");
    const std::size_t tagAt = enciphered.size() - crypto::kTagSize;
    const std::string expectedTag = crypto::HmacSha256(streamKeys.mac, enciphered.data(), tagAt, stop);
    if (!crypto::ConstantTimeEqual(enciphered.substr(tagAt), expectedTag))
        throw SecurityError(what + " is damaged or has been tampered with.");
    const std::string iv = enciphered.substr(kIvAt, crypto::kIvSize);
    char* text = enciphered.data() + kHeaderSize;
    const auto size = static_cast<std::size_t>(length);
    crypto::TwofishCtrInPlace(streamKeys.cipher, iv, text, size, stop);
    // The ranges overlap once the text is longer than the 40-byte header, so memcpy would not do.
    std::memmove(enciphered.data(), text, size);
    enciphered.resize(size);
    // The explicit move hands the buffer on without a copy.
    return std::move(enciphered);
}

} // namespace kivo_sec
