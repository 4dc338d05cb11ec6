#pragma once

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QPair>

namespace kivo::osc {

// The addresses and ports OSC servers listen on, so that a cue is never sent
// back to one of them: it would drive our own transport. Any thread.
class OscListeningPorts
{
public:
    // The ones of this process; each OscServer is in it while it is bound.
    static OscListeningPorts& OfThisProcess();

    void Add(const QHostAddress& bound, quint16 port);
    void Remove(const QHostAddress& bound, quint16 port);

    // Whether a datagram to destination:port would reach one of them. The
    // loopback addresses, 0.0.0.0 and :: and the machine's own addresses
    // (localAddresses) all reach a server bound to every address; 0.0.0.0
    // and :: reach one bound to a single address too.
    bool Reaches(const QHostAddress& destination, quint16 port, const QList<QHostAddress>& localAddresses) const;
    // As above with the machine's addresses as they are now.
    bool Reaches(const QHostAddress& destination, quint16 port) const;

private:
    mutable QMutex mutex_;
    QList<QPair<QHostAddress, quint16>> bound_;
};

} // namespace kivo::osc
