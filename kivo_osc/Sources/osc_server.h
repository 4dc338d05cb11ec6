#pragma once

#include "osc_log_limiter.h"
#include "osc_proc_interface.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <memory>

namespace kivo::osc {

class QUdpSocketWrapper;

// Receives OSC commands on a UDP port and calls the command interface it
// owns. Bound from construction to destruction. What faulty datagrams write
// to the log is limited, so a flood of them cannot fill it.
class OscServer : public QObject
{
    Q_OBJECT

public:
    // Throws std::runtime_error "Unable to bind to OSC server port ..." when
    // the port cannot be had on address; procs is destroyed then. Port 0 lets
    // the system choose one.
    OscServer(const QHostAddress& address, unsigned short port, std::unique_ptr<OscProcInterface> procs,
              QObject* parent = nullptr);
    // On every interface.
    OscServer(unsigned short port, std::unique_ptr<OscProcInterface> procs, QObject* parent = nullptr);
    ~OscServer() override;

    // The port the socket is bound to.
    unsigned short port() const { return port_; }
    // The address the socket is bound to.
    QHostAddress address() const;

private slots:
    void onDatagramReceived(QByteArray datagram);
    void onDatagramRefused(QHostAddress sender, quint16 senderPort);

private:
    void Log(const std::string& text);
    void FlushLog();

    // Destroyed in reverse: the command interface before the socket.
    std::unique_ptr<QUdpSocketWrapper> socket_;
    std::unique_ptr<OscProcInterface> procs_;
    OscLogLimiter log_;
    QTimer logFlush_;
    QHostAddress address_;
    unsigned short port_ = 0;
};

} // namespace kivo::osc
