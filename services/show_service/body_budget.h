#pragma once

#include <QHash>
#include <QHostAddress>
#include <QtGlobal>

#include <functional>

// The bytes of request bodies all connections together may hold at once, of
// them what one address may hold, and what one network (an IPv4 /24 or an
// IPv6 /64) may hold, so many addresses of one network cannot take it all.
// A body is counted from its head on, before any of it is read.
class BodyBudget
{
public:
    enum class Short { Nothing, Address, Network, All };
    // Frees some of the bytes that are short (those of `peer`, of its
    // network or of anyone); false when it cannot.
    using MakeRoom = std::function<bool(const QHostAddress& peer, Short what)>;

    BodyBudget(qint64 total, qint64 perPeer, qint64 perNetwork);

    void SetMakeRoom(MakeRoom makeRoom) { makeRoom_ = std::move(makeRoom); }
    // Reserves the bytes, asking to make room while they do not fit.
    bool TryReserve(const QHostAddress& peer, qint64 bytes);
    void Release(const QHostAddress& peer, qint64 bytes);

    static QHostAddress NetworkOf(const QHostAddress& peer);

private:
    Short WhatIsShort(const QHostAddress& peer, const QHostAddress& network, qint64 bytes) const;

    qint64 total_;
    qint64 perPeer_;
    qint64 perNetwork_;
    qint64 used_ = 0;
    QHash<QHostAddress, qint64> usedByPeer_;
    QHash<QHostAddress, qint64> usedByNetwork_;
    MakeRoom makeRoom_;
};
