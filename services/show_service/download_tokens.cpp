#include "download_tokens.h"

#include "kivo_security/transfer_keys.h"

QByteArray DownloadTokens::Issue(const Grant& grant)
{
    DropExpired();
    if (open_.size() >= kMaxOpen)
        open_.erase(open_.begin());
    const kivo_sec::DataVector bytes = kivo_sec::RandomBytes(16);
    const QByteArray token =
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex();
    open_[token] = {grant, QDeadlineTimer(kLifetimeMs)};
    return token;
}

std::optional<DownloadTokens::Grant> DownloadTokens::Redeem(const QByteArray& token)
{
    DropExpired();
    const auto found = open_.find(token);
    if (found == open_.end())
        return std::nullopt;
    Grant grant = found->second.grant;
    open_.erase(found);
    return grant;
}

void DownloadTokens::DropExpired()
{
    for (auto it = open_.begin(); it != open_.end();)
        it = it->second.expiry.hasExpired() ? open_.erase(it) : std::next(it);
}
