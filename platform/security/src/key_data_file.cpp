/*
 * Stores a pair of key blocks in a small binary file and reads it back strictly: each length is
 * checked before its bytes are touched. Reading runs along a single offset that each block moves
 * on. Writing checks the same size range first, so what it writes can be read again.
 */
#include "kivo_security/key_data_file.h"

#include "atomic_file.h"
#include "crypto_primitives.h"
#include "kivo_security/security_error.h"

#include "kit/regular_file.h"

#include <cstdint>

namespace kivo_sec {

// Layout: "KVKD", format byte (1), then per block a u32 little-endian length
// and the bytes. Nothing may follow the second block.
namespace {

constexpr char kMagic[4] = {'K', 'V', 'K', 'D'};
constexpr std::uint8_t kFormat = 1;
constexpr std::uint32_t kMaxBlock = 4096;
// The magic, the format and two blocks at their largest.
constexpr std::uint64_t kMaxFileBytes = 5 + 2 * (4 + kMaxBlock);
constexpr std::size_t kGeneratedBlock = 32;

// The shifts fix the byte order whatever the machine's own: a 32-byte block begins 20 00 00 00.
void PutBlock(std::string& out, const DataVector& block)
{
    const auto size = static_cast<std::uint32_t>(block.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    out.append(block.begin(), block.end());
}

// Moves at past the block it returns. The caller must pass an at no greater than in.size(), or the
// unsigned subtractions wrap.
DataVector TakeBlock(const std::string& in, std::size_t& at, const std::string& name)
{
    if (in.size() - at < 4)
        throw SecurityError("The key data file '" + name + "' is truncated.");
    std::uint32_t size = 0;
    // Through unsigned char first: where char is signed, a byte such as 0x80 would otherwise be
    // sign-extended into the higher bits of size.
    for (int i = 0; i < 4; ++i)
        size |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    at += 4;
    if (size == 0 || size > kMaxBlock)
        throw SecurityError("The key data file '" + name + "' is damaged.");
    if (in.size() - at < size)
        throw SecurityError("The key data file '" + name + "' is truncated.");
    DataVector block(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
    return block;
}

} // namespace

KeyData KeyDataFile::Read(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    std::string bytes;
    try {
        bytes = kit::ReadRegularFile(path, kMaxFileBytes);
    } catch (const kit::FileReadError& failure) {
        if (failure.kind() == kit::FileReadError::Kind::Missing)
            throw SecurityError("The key data file '" + name + "' cannot be opened.");
        throw SecurityError("The key data file '" + name + "' is not read: " + failure.what() + ".");
    }
    // Short files are refused first, so reading byte 4 below is in range.
    if (bytes.size() < sizeof kMagic + 1 || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
        throw SecurityError("'" + name + "' is not a key data file.");
    if (static_cast<std::uint8_t>(bytes[4]) != kFormat)
        throw SecurityError("The key data file '" + name + "' has a newer format than this version can read.");
    std::size_t at = sizeof kMagic + 1;
    KeyData keys;
    // With two 32-byte blocks, at goes from 5 to 41 to 77, which must then be the file's size.
    keys.first = TakeBlock(bytes, at, name);
    keys.second = TakeBlock(bytes, at, name);
    if (at != bytes.size())
        throw SecurityError("The key data file '" + name + "' is damaged.");
    return keys;
}

void KeyDataFile::Write(const std::filesystem::path& path, const KeyData& keys)
{
    // Checked before anything is written, so bad keys leave an existing file alone; the cast to 32
    // bits in PutBlock also relies on it.
    if (keys.first.empty() || keys.second.empty() || keys.first.size() > kMaxBlock || keys.second.size() > kMaxBlock)
        throw SecurityError("Key blocks must hold between 1 and 4096 bytes.");
    std::string out(kMagic, sizeof kMagic);
    out.push_back(static_cast<char>(kFormat));
    PutBlock(out, keys.first);
    PutBlock(out, keys.second);
    WriteFileAtomically(path, out, true);
}

// The two blocks are drawn independently and only returned; storing them is up to the caller.
KeyData KeyDataFile::Generate()
{
    const std::string first = crypto::Random(kGeneratedBlock);
    const std::string second = crypto::Random(kGeneratedBlock);
    return {DataVector(first.begin(), first.end()), DataVector(second.begin(), second.end())};
}

} // namespace kivo_sec
