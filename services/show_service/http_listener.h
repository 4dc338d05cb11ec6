#pragma once

#include "http_connection.h"
#include "service_limits.h"

#include <QHash>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

#include <optional>
#include <set>

// Accepts clients within the connection caps and hands each to an
// HttpConnection. When every slot is taken, the connection idle longest makes
// room; so does the address's own idle-longest one when the address is at its
// share. Only a client finding no idle connection to replace is turned away.
// Running out of descriptors never stops it accepting for good.
class HttpListener : public QTcpServer
{
    Q_OBJECT

public:
    HttpListener(const ServiceLimits& limits, HttpConnection::Admission admission, HttpConnection::Handler handler,
                 QObject* parent = nullptr);
    ~HttpListener() override;

    void UseTls(const QSslConfiguration& configuration) { tls_ = configuration; }
    int MaxConnections() const { return maxConnections_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Closes the connection idle longest (of `peer` only, when given);
    // false when none is idle.
    bool CloseLongestIdle(const QHostAddress* peer);
    bool MakeRoom();
    bool MakeRoomFor(const QHostAddress& peer);
    void Forget(HttpConnection* connection);
    void OnAcceptError();

    ServiceLimits limits_;
    BodyBudget budget_;
    HttpConnection::Admission admission_;
    HttpConnection::Handler handler_;
    std::optional<QSslConfiguration> tls_;
    int maxConnections_;
    int peerShare_;
    std::set<HttpConnection*> connections_;
    QHash<QHostAddress, int> perPeer_;
    int spareDescriptor_ = -1;
};
