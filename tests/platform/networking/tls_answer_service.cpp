/*
 * Runs a TLS server on a thread of its own that sends one prebuilt HTTP/1.1 answer to each
 * connection once the blank line after the request header has arrived, then closes the connection.
 * The constructor waits for the listen attempt to finish on that thread, so port_ is settled
 * before IsListening or Url read it, and a failed listen leaves it at 0. The negotiated protocol
 * is written on the server thread and read by callers, so mutex_ guards it.
 */
#include "tls_answer_service.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

#include <memory>

TlsAnswerService::TlsAnswerService(const QSslCertificate& certificate, const QSslKey& key, const QByteArray& body)
    : answer_("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
              + "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + body)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});

    server_ = new QSslServer;
    server_->setSslConfiguration(configuration);
    server_->moveToThread(&thread_);
    QObject::connect(server_, &QTcpServer::pendingConnectionAvailable, server_, [this] {
        while (auto* socket = qobject_cast<QSslSocket*>(server_->nextPendingConnection()))
            Answer(socket);
    });
    thread_.start();
    QMetaObject::invokeMethod(
        server_,
        [this] {
            if (server_->listen(QHostAddress::LocalHost))
                port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

TlsAnswerService::~TlsAnswerService()
{
    // The server must be deleted on its own thread while the event loop still runs; after quit()
    // this blocking call would wait forever. Accepted sockets are its children and go with it.
    QMetaObject::invokeMethod(server_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QUrl TlsAnswerService::Url() const
{
    return QUrl(QString("https://127.0.0.1:%1/stem.wav").arg(port_));
}

QByteArray TlsAnswerService::NegotiatedProtocol() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return negotiated_;
}

void TlsAnswerService::Answer(QSslSocket* socket)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        negotiated_ = socket->sslConfiguration().nextNegotiatedProtocol();
    }
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    auto head = std::make_shared<QByteArray>();
    const auto read = [this, socket, head] {
        // Whatever the client sent first, the answer is HTTP/1.1.
        const bool answered = head->contains("\r\n\r\n");
        *head += socket->readAll();
        // `answered` was taken before the append, so only the read that completes the header sends
        // the answer, even when the blank line arrives split over two reads.
        if (!answered && head->contains("\r\n\r\n")) {
            socket->write(answer_);
            socket->disconnectFromHost();
        }
    };
    QObject::connect(socket, &QSslSocket::readyRead, socket, read);
    read(); // the request may have come with the handshake
}
