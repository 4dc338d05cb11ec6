/*
 * Keeps running counts of reserved bytes: overall, by address and by network. A reservation goes
 * through only when it fits all three limits, and until then no count changes. Release needs the
 * same peer and size as the reservation, because single reservations are not remembered.
 */
#include "body_budget.h"

namespace {

void Subtract(QHash<QHostAddress, qint64>& used, const QHostAddress& key, qint64 bytes)
{
    const auto found = used.find(key);
    if (found == used.end())
        return;
    found.value() -= bytes;
    // Erasing at zero keeps the table to keys with bytes reserved; a missing key reads as 0.
    if (found.value() <= 0)
        used.erase(found);
}

} // namespace

BodyBudget::BodyBudget(qint64 total, qint64 perPeer, qint64 perNetwork)
    : total_(total)
    , perPeer_(perPeer)
    , perNetwork_(perNetwork)
{
}

QHostAddress BodyBudget::NetworkOf(const QHostAddress& peer)
{
    bool isIpv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIpv4);
    if (isIpv4)
        return QHostAddress(ipv4 & 0xFFFFFF00u);
    Q_IPV6ADDR ipv6 = peer.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        ipv6[i] = 0;
    return QHostAddress(ipv6);
}

BodyBudget::Short BodyBudget::WhatIsShort(const QHostAddress& peer, const QHostAddress& network, qint64 bytes) const
{
    // Comparing with what is left, rather than adding to what is used, keeps a huge size from
    // overflowing. With a limit of 100 and 70 used, 40 exceeds the 30 left.
    if (bytes > perPeer_ - usedByPeer_.value(peer))
        return Short::Address;
    if (bytes > perNetwork_ - usedByNetwork_.value(network))
        return Short::Network;
    if (bytes > total_ - used_)
        return Short::All;
    return Short::Nothing;
}

bool BodyBudget::TryReserve(const QHostAddress& peer, qint64 bytes)
{
    if (bytes <= 0)
        return true;
    const QHostAddress network = NetworkOf(peer);
    for (;;) {
        // Checked anew each round: the callback may call Release on this object, and a different
        // limit may then be the short one.
        const Short what = WhatIsShort(peer, network, bytes);
        if (what == Short::Nothing)
            break;
        // Each room made frees bytes, so this ends.
        if (!makeRoom_ || !makeRoom_(peer, what))
            return false;
    }
    used_ += bytes;
    usedByPeer_[peer] += bytes;
    usedByNetwork_[network] += bytes;
    return true;
}

void BodyBudget::Release(const QHostAddress& peer, qint64 bytes)
{
    if (bytes <= 0)
        return;
    used_ -= bytes;
    Subtract(usedByPeer_, peer, bytes);
    Subtract(usedByNetwork_, NetworkOf(peer), bytes);
}
