#pragma once

#include "kivo_core/file_version.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <deque>
#include <map>
#include <optional>

// One-time tokens for change-log download links. A token is good for one
// download within a few minutes and names the show, the version and the
// content key the transfer is enciphered with. Each show has its own table,
// so one show's players cannot push out another's links; a full table drops
// expired tokens first, then the oldest.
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

    explicit DownloadTokens(std::size_t maxPerShow);

    // The new token, hexadecimal.
    QByteArray Issue(const Grant& grant);
    // Whether the token is good, without using it up.
    bool IsOpen(const QByteArray& token);
    // The grant of a token that is still good; the token is used up.
    std::optional<Grant> Redeem(const QByteArray& token);

private:
    struct Entry
    {
        QByteArray token;
        Grant grant;
        QDeadlineTimer expiry;
    };
    using Table = std::deque<Entry>; // in the order issued

    void DropExpired();

    std::size_t maxPerShow_;
    std::map<QString, Table> shows_;
    std::map<QByteArray, QString> showOfToken_;
};
