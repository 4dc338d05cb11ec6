/*
 * Keeps the process-wide list of bound addresses and ports, and answers whether a destination
 * would arrive at one of them. Addresses pass through Unmapped when stored, removed and looked up,
 * so that they compare in one form. The list is read and changed under mutex_.
 */
#include "osc_listening_ports.h"
#include "osc_sender_check.h"

#include <QMutexLocker>
#include <QNetworkInterface>

#include <algorithm>

namespace kivo::osc {

namespace {

bool IsUnspecified(const QHostAddress& address)
{
    return address == QHostAddress(QHostAddress::Any) || address == QHostAddress(QHostAddress::AnyIPv4)
        || address == QHostAddress(QHostAddress::AnyIPv6);
}

bool IsThisMachine(const QHostAddress& address, const QList<QHostAddress>& localAddresses)
{
    return address.isLoopback() || IsUnspecified(address)
        || std::any_of(localAddresses.begin(), localAddresses.end(),
                       [&](const QHostAddress& local) { return Unmapped(local) == address; });
}

} // namespace

OscListeningPorts& OscListeningPorts::OfThisProcess()
{
    static OscListeningPorts ports;
    return ports;
}

void OscListeningPorts::Add(const QHostAddress& bound, quint16 port)
{
    const QMutexLocker lock(&mutex_);
    bound_.append({Unmapped(bound), port});
}

void OscListeningPorts::Remove(const QHostAddress& bound, quint16 port)
{
    const QMutexLocker lock(&mutex_);
    // Takes out one matching entry, so a pair added twice stays listed until it is removed twice.
    bound_.removeOne({Unmapped(bound), port});
}

bool OscListeningPorts::Reaches(const QHostAddress& destination, quint16 port,
                                const QList<QHostAddress>& localAddresses) const
{
    const QHostAddress to = Unmapped(destination);
    if (to.isNull())
        return false;
    const QMutexLocker lock(&mutex_);
    for (const auto& [address, boundPort] : bound_) {
        if (boundPort != port)
            continue;
        // With the port equal, one of three things must hold: the same address, an unspecified
        // destination, or a server bound to all interfaces and a destination on this machine.
        if (to == address || IsUnspecified(to) || (IsUnspecified(address) && IsThisMachine(to, localAddresses)))
            return true;
    }
    return false;
}

bool OscListeningPorts::Reaches(const QHostAddress& destination, quint16 port) const
{
    {
        const QMutexLocker lock(&mutex_);
        // Spares listing the network interfaces when no entry has the port. The lock ends with
        // this block because the call below takes mutex_ again.
        if (std::none_of(bound_.begin(), bound_.end(), [&](const auto& entry) { return entry.second == port; }))
            return false;
    }
    return Reaches(destination, port, QNetworkInterface::allAddresses());
}

} // namespace kivo::osc
