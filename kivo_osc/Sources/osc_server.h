#pragma once

#include "osc_proc_interface.h"

#include <QByteArray>
#include <QObject>

#include <memory>

namespace kivo::osc {

class QUdpSocketWrapper;

// Receives OSC commands on a UDP port of every interface and calls the
// command interface it owns. Bound from construction to destruction.
class OscServer : public QObject
{
    Q_OBJECT

public:
    // Throws std::runtime_error "Unable to bind to OSC server port ..." when
    // the port cannot be had; procs is destroyed then. Port 0 lets the system
    // choose one.
    OscServer(unsigned short port, std::unique_ptr<OscProcInterface> procs, QObject* parent = nullptr);
    ~OscServer() override;

    // The port the socket is bound to.
    unsigned short port() const { return port_; }

private slots:
    void onDatagramReceived(QByteArray datagram);

private:
    // Destroyed in reverse: the command interface before the socket.
    std::unique_ptr<QUdpSocketWrapper> socket_;
    std::unique_ptr<OscProcInterface> procs_;
    unsigned short port_ = 0;
};

} // namespace kivo::osc
