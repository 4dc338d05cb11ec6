/*
 * Binds a UDP socket and hands each datagram it delivers to HandleOscDatagram together with the
 * command interface. Refused senders and failed commands go through one log limiter. Both slots
 * end in FlushLog, which starts a one-shot timer while lines are held back, so their count appears
 * even when no further datagram arrives.
 */
#include "osc_server.h"

#include "osc_datagram_handler.h"
#include "osc_listening_ports.h"
#include "qudp_socket_wrapper.h"

#include <QDebug>
#include <QUdpSocket>

#include <iostream>
#include <stdexcept>

namespace kivo::osc {

OscServer::OscServer(const QHostAddress& address, unsigned short port, std::unique_ptr<OscProcInterface> procs,
                     QObject* parent)
    : QObject(parent), socket_(std::make_unique<QUdpSocketWrapper>()), procs_(std::move(procs))
{
    connect(socket_.get(), &QUdpSocketWrapper::datagramReceived, this, &OscServer::onDatagramReceived);
    connect(socket_.get(), &QUdpSocketWrapper::datagramRefused, this, &OscServer::onDatagramRefused);
    // A throw here means the destructor never runs, so the port must not be entered in
    // OscListeningPorts before the bind has succeeded.
    if (!socket_->Bind(address, port)) {
        const std::string text = "Unable to bind to OSC server port " + std::to_string(port) + ": "
            + socket_->socket()->errorString().toStdString();
        qDebug().noquote() << QString::fromStdString(text);
        throw std::runtime_error(text);
    }
    address_ = address;
    // Read back from the socket, because a requested port 0 is replaced by the one the system
    // chose.
    port_ = socket_->socket()->localPort();
    OscListeningPorts::OfThisProcess().Add(address_, port_);
    std::cout << "****Opening port " << port_ << "\n";

    // Gives the count of what was held back once a flood is over too.
    logFlush_.setSingleShot(true);
    logFlush_.setInterval(static_cast<int>(OscLogLimiter::kIntervalMs));
    connect(&logFlush_, &QTimer::timeout, this, &OscServer::FlushLog);
}

OscServer::OscServer(unsigned short port, std::unique_ptr<OscProcInterface> procs, QObject* parent)
    : OscServer(QHostAddress(QHostAddress::Any), port, std::move(procs), parent)
{
}

OscServer::~OscServer()
{
    // The socket is closed before its entry goes, so the port is not missing from the list while
    // still bound. Remove gets the same address and port as Add did.
    socket_->socket()->close();
    OscListeningPorts::OfThisProcess().Remove(address_, port_);
    std::cout << "****Closing port " << port_ << "\n";
}

QHostAddress OscServer::address() const
{
    return socket_->socket()->localAddress();
}

void OscServer::onDatagramReceived(QByteArray datagram)
{
    // Nothing may escape into the event loop, not even from a failing Error.
    try {
        HandleOscDatagram(datagram.constData(), static_cast<std::size_t>(datagram.size()), procs_.get(), log_);
    } catch (const std::exception& e) {
        Log(std::string("OSC command handling failed: ") + e.what());
    } catch (...) {
        Log("OSC command handling failed.");
    }
    FlushLog();
}

void OscServer::onDatagramRefused(QHostAddress sender, quint16 senderPort)
{
    Log("OSC datagram from " + sender.toString().toStdString() + " port " + std::to_string(senderPort)
        + " dropped: the sender is not on this machine's networks.");
    FlushLog();
}

// Called from the catch blocks of onDatagramReceived, so an exception while writing is dropped
// here rather than thrown out of a handler.
void OscServer::Log(const std::string& text)
{
    try {
        log_.Write(text);
    } catch (...) {
    }
}

void OscServer::FlushLog()
{
    // Starting a running timer would begin its wait anew, and steady traffic could then put off
    // the count again and again. When the timer fires and lines of a newer interval are held back,
    // it is started once more.
    if (log_.Flush() && !logFlush_.isActive())
        logFlush_.start();
}

} // namespace kivo::osc
