#pragma once

#include <QHash>
#include <QHostAddress>
#include <QtGlobal>

// The bytes of request bodies all connections together may hold at once,
// and of them what one address may hold. A body is counted from its head on,
// before any of it is read.
class BodyBudget
{
public:
    BodyBudget(qint64 total, qint64 perPeer);

    bool TryReserve(const QHostAddress& peer, qint64 bytes);
    void Release(const QHostAddress& peer, qint64 bytes);

private:
    qint64 total_;
    qint64 perPeer_;
    qint64 used_ = 0;
    QHash<QHostAddress, qint64> usedByPeer_;
};
