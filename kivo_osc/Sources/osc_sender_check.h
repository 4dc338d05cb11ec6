#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>

namespace kivo::osc {

// An IPv4 address in its IPv6-mapped form as plain IPv4; others as they are.
inline QHostAddress Unmapped(const QHostAddress& address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4) : address;
}

// Whether a datagram from sender may drive the player: it comes from this
// machine or from a subnet of one of its interfaces (localAddresses). An
// IPv4 address in its IPv6-mapped form counts as IPv4.
bool IsAcceptedOscSender(const QHostAddress& sender, const QList<QNetworkAddressEntry>& localAddresses);

} // namespace kivo::osc
