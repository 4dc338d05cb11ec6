#include "osc_server.h"

#include "osc_datagram_handler.h"
#include "osc_listening_ports.h"
#include "qudp_socket_wrapper.h"

#include <QDebug>
#include <QUdpSocket>

#include <iostream>
#include <stdexcept>

namespace kivo::osc {

namespace {

const QHostAddress kListenAddress(QHostAddress::Any);

} // namespace

OscServer::OscServer(unsigned short port, std::unique_ptr<OscProcInterface> procs, QObject* parent)
    : QObject(parent), socket_(std::make_unique<QUdpSocketWrapper>()), procs_(std::move(procs))
{
    connect(socket_.get(), &QUdpSocketWrapper::datagramReceived, this, &OscServer::onDatagramReceived);
    if (!socket_->Bind(kListenAddress, port)) {
        const std::string text = "Unable to bind to OSC server port " + std::to_string(port) + ": "
            + socket_->socket()->errorString().toStdString();
        qDebug().noquote() << QString::fromStdString(text);
        throw std::runtime_error(text);
    }
    port_ = socket_->socket()->localPort();
    OscListeningPorts::OfThisProcess().Add(kListenAddress, port_);
    std::cout << "****Opening port " << port_ << "\n";
}

OscServer::~OscServer()
{
    socket_->socket()->close();
    OscListeningPorts::OfThisProcess().Remove(kListenAddress, port_);
    std::cout << "****Closing port " << port_ << "\n";
}

void OscServer::onDatagramReceived(QByteArray datagram)
{
    // Nothing may escape into the event loop, not even from a failing Error.
    try {
        HandleOscDatagram(datagram.constData(), static_cast<std::size_t>(datagram.size()), procs_.get());
    } catch (const std::exception& e) {
        std::cerr << "OSC command handling failed: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "OSC command handling failed.\n";
    }
}

} // namespace kivo::osc
