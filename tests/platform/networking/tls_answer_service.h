#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>
#include <QUrl>

#include <mutex>

class QSslServer;

// A TLS service on 127.0.0.1, on a thread of its own, that offers HTTP/2 as
// well as HTTP/1.1 and answers every request with `body` in HTTP/1.1. It
// keeps the protocol the last client chose.
class TlsAnswerService
{
public:
    TlsAnswerService(const QSslCertificate& certificate, const QSslKey& key, const QByteArray& body);
    ~TlsAnswerService();

    bool IsListening() const { return port_ != 0; }
    QUrl Url() const;
    QByteArray NegotiatedProtocol() const;

private:
    void Answer(class QSslSocket* socket);

    QThread thread_;
    QSslServer* server_ = nullptr; // lives on thread_
    QByteArray answer_;
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    QByteArray negotiated_;
};
