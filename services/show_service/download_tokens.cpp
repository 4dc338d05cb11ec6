/*
 * Hands out random tokens, each standing for a stored grant until it is redeemed, expires or is
 * pushed out. Entries wait in one queue per show, and a second map leads from token to show, so
 * both must change together. Issue, IsOpen and Redeem each clear expired entries first.
 */
#include "download_tokens.h"

#include "kivo_security/transfer_keys.h"

#include <algorithm>

// At least 1, because with 0 the loop in Issue would take the front of an empty queue.
DownloadTokens::DownloadTokens(std::size_t maxPerShow)
    : maxPerShow_(std::max<std::size_t>(1, maxPerShow))
{
}

QByteArray DownloadTokens::Issue(const Grant& grant)
{
    DropExpired();
    Table& table = shows_[grant.showId];
    while (table.size() >= maxPerShow_) {
        showOfToken_.erase(table.front().token);
        table.pop_front();
    }
    const kivo_sec::DataVector bytes = kivo_sec::RandomBytes(16);
    const QByteArray token =
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex();
    table.push_back({token, grant, QDeadlineTimer(kLifetimeMs)});
    showOfToken_[token] = grant.showId;
    return token;
}

bool DownloadTokens::IsOpen(const QByteArray& token)
{
    DropExpired();
    return showOfToken_.count(token) > 0;
}

std::optional<DownloadTokens::Grant> DownloadTokens::Redeem(const QByteArray& token)
{
    DropExpired();
    const auto found = showOfToken_.find(token);
    if (found == showOfToken_.end())
        return std::nullopt;
    Table& table = shows_[found->second];
    // The table is looked up before this, as erasing invalidates the iterator that names the show.
    showOfToken_.erase(found);
    const auto entry = std::find_if(table.begin(), table.end(), [&](const Entry& e) { return e.token == token; });
    if (entry == table.end())
        return std::nullopt;
    Grant grant = entry->grant;
    table.erase(entry);
    return grant;
}

void DownloadTokens::DropExpired()
{
    // Tokens expire in the order issued, so only the front of a table can be stale.
    for (auto& [show, table] : shows_) {
        while (!table.empty() && table.front().expiry.hasExpired()) {
            // The map entry goes first, since pop_front destroys the token used as its key.
            showOfToken_.erase(table.front().token);
            table.pop_front();
        }
    }
}
