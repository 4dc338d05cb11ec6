#include "osc_udp_client.h"

#include "osc_message_writer.h"

#include <QNetworkProxy>
#include <QUdpSocket>

namespace kivo::osc {

OscUdpClient::OscUdpClient() : socket_(new QUdpSocket())
{
    // A cue goes straight to its desk. Asking the system for a proxy passes
    // the first send of every socket, one at a time, through Qt's one
    // proxy-lookup thread: eight at once took up to 170 ms under load.
    socket_->setProxy(QNetworkProxy::NoProxy);
    connect(socket_, &QUdpSocket::errorOccurred, this, &OscUdpClient::onSocketError);
}

OscUdpClient::~OscUdpClient()
{
    delete socket_;
}

bool OscUdpClient::Send(const QString& message, const QHostAddress& address, quint16 port)
{
    if (message.trimmed().isEmpty() || address.isNull())
        return false;
    const QByteArray bytes = EncodeOscMessage(message);
    if (bytes.isEmpty())
        return false;
    return socket_->writeDatagram(bytes, address, port) == bytes.size();
}

void OscUdpClient::onSocketError(QAbstractSocket::SocketError code)
{
    emit onError(QStringLiteral("OSC Socket Error Occured (%1): %2").arg(int(code)).arg(socket_->errorString()));
}

} // namespace kivo::osc
