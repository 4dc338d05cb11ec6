#include "qudp_socket_wrapper.h"

#include "osc_sender_check.h"

#include <QNetworkInterface>
#include <QUdpSocket>
#include <QVariant>

namespace kivo::osc {

namespace {

// Interfaces come and go (a new lease, a cable); a sender not on the known
// subnets makes a fresh look at them, at most this often.
constexpr qint64 kRefreshIntervalMs = 1000;

// Room for a burst of about a thousand small commands; the system's default
// holds a few hundred and drops the rest. The kernel may grant less.
constexpr int kReceiveBufferBytes = 1 << 20;

} // namespace

QUdpSocketWrapper::QUdpSocketWrapper(QObject* parent) : QObject(parent), socket_(new QUdpSocket())
{
    connect(socket_, &QUdpSocket::readyRead, this, &QUdpSocketWrapper::onReadyRead);
    RefreshLocalAddresses();
}

QUdpSocketWrapper::~QUdpSocketWrapper()
{
    delete socket_;
}

bool QUdpSocketWrapper::Bind(const QHostAddress& address, quint16 port)
{
    if (!socket_->bind(address, port, QAbstractSocket::DontShareAddress))
        return false;
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(kReceiveBufferBytes));
    return true;
}

// Reads at most one batch. What is left makes the socket report ready-read
// again on the next pass of the event loop, after the events waiting there.
// A queued call to go on would race that report: when the queued call has
// emptied the socket first, the report finds nothing to read and the
// socket stays silent for good.
void QUdpSocketWrapper::onReadyRead()
{
    for (int read = 0; read < kBatchSize && socket_->hasPendingDatagrams(); ++read) {
        QByteArray datagram(qMax<qint64>(socket_->pendingDatagramSize(), 0), Qt::Uninitialized);
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size = socket_->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        if (size < 0)
            return;
        datagram.truncate(size);
        if (Accepts(sender))
            emit datagramReceived(datagram);
        else
            emit datagramRefused(sender, senderPort);
    }
}

bool QUdpSocketWrapper::Accepts(const QHostAddress& sender)
{
    if (IsAcceptedOscSender(sender, localAddresses_))
        return true;
    if (sinceRefresh_.elapsed() < kRefreshIntervalMs)
        return false;
    RefreshLocalAddresses();
    return IsAcceptedOscSender(sender, localAddresses_);
}

void QUdpSocketWrapper::RefreshLocalAddresses()
{
    localAddresses_.clear();
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsUp))
            localAddresses_.append(interface.addressEntries());
    }
    sinceRefresh_.start();
}

} // namespace kivo::osc
