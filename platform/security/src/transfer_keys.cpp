/*
 * Derives a key pair for a transfer from the show's keys, a content key and a tag. Each half comes
 * from its own show block under its own label, and equal inputs give the same pair again.
 */
#include "kivo_security/transfer_keys.h"

#include "crypto_primitives.h"
#include "kivo_security/security_error.h"

namespace kivo_sec {

namespace {

// The zero bytes mark where label and tag end, so "ab" with "c" and "a" with "bc" hash
// differently.
DataVector Derive(const DataVector& block, const std::string& label, const std::string& tag, const DataVector& content)
{
    const std::string mac = crypto::HmacSha256(std::string(block.begin(), block.end()),
                                               label + '\0' + tag + '\0' + std::string(content.begin(), content.end()));
    return DataVector(mac.begin(), mac.end());
}

} // namespace

KeyData DeriveTransferKeys(const KeyData& showKeys, const DataVector& contentKey, const std::string& tag)
{
    if (showKeys.first.empty() || showKeys.second.empty())
        throw SecurityError("The show's key data is empty.");
    if (contentKey.size() < 16)
        throw SecurityError("The content key of the transfer is too short.");
    return {Derive(showKeys.first, "kivo transfer 1", tag, contentKey),
            Derive(showKeys.second, "kivo transfer 2", tag, contentKey)};
}

DataVector RandomBytes(std::size_t count)
{
    const std::string bytes = crypto::Random(count);
    return DataVector(bytes.begin(), bytes.end());
}

} // namespace kivo_sec
