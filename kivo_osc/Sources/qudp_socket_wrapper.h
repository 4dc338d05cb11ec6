#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>

class QUdpSocket;

namespace kivo::osc {

// The OSC server's socket: reads datagrams and hands on those whose sender
// is this machine or on one of its subnets; the others it names. Each ready-read pass reads a
// bounded batch, so a flood leaves the event loop running.
class QUdpSocketWrapper : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBatchSize = 64;

    explicit QUdpSocketWrapper(QObject* parent = nullptr);
    ~QUdpSocketWrapper() override;

    // Binds exclusively: a port already in use fails.
    bool Bind(const QHostAddress& address, quint16 port);
    QUdpSocket* socket() const { return socket_; }

signals:
    void datagramReceived(QByteArray datagram);
    void datagramRefused(QHostAddress sender, quint16 senderPort);

private slots:
    void onReadyRead();

private:
    bool Accepts(const QHostAddress& sender);
    void RefreshLocalAddresses();

    QUdpSocket* socket_;
    QList<QNetworkAddressEntry> localAddresses_;
    QElapsedTimer sinceRefresh_;
};

} // namespace kivo::osc
