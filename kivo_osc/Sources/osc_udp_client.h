#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

namespace kivo::osc {

// Sends one OSC message, given as text, as one UDP datagram.
class OscUdpClient : public QObject
{
    Q_OBJECT

public:
    OscUdpClient();
    ~OscUdpClient() override;

    // True once the socket took the datagram; that does not mean it arrived.
    // False, with nothing written, for a blank message, a null address (a
    // host name is no address) or a datagram the socket refused.
    bool Send(const QString& message, const QHostAddress& address, quint16 port);

signals:
    void onError(QString errorDescription);

private slots:
    void onSocketError(QAbstractSocket::SocketError code);

private:
    QUdpSocket* socket_;
};

} // namespace kivo::osc
