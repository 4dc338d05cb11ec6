#pragma once

#include "kivo_core/file_version.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <map>
#include <optional>

// One-time tokens for change-log download links. A token is good for one
// download within a few minutes and names the show, the version and the
// content key the transfer is enciphered with.
class DownloadTokens
{
public:
    struct Grant
    {
        QString showId;
        cmn::FileVersion version;
        QByteArray contentKey;
    };

    static constexpr int kLifetimeMs = 5 * 60 * 1000;
    static constexpr std::size_t kMaxOpen = 1000;

    // The new token, hexadecimal.
    QByteArray Issue(const Grant& grant);
    // The grant of a token that is still good; the token is used up.
    std::optional<Grant> Redeem(const QByteArray& token);

private:
    void DropExpired();

    struct Entry
    {
        Grant grant;
        QDeadlineTimer expiry;
    };
    std::map<QByteArray, Entry> open_;
};
