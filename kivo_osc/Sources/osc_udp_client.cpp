#include "osc_udp_client.h"

#include "osc_message_writer.h"

#include <QUdpSocket>

namespace kivo::osc {

OscUdpClient::OscUdpClient() : socket_(new QUdpSocket())
{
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
