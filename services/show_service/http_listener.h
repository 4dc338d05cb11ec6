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
// room; a peer over its own cap is turned away. Running out of descriptors
// never stops it accepting for good.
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
    bool MakeRoom();
    void Forget(HttpConnection* connection);
    void OnAcceptError();

    ServiceLimits limits_;
    BodyBudget budget_;
    HttpConnection::Admission admission_;
    HttpConnection::Handler handler_;
    std::optional<QSslConfiguration> tls_;
    int maxConnections_;
    std::set<HttpConnection*> connections_;
    QHash<QHostAddress, int> perPeer_;
    int spareDescriptor_ = -1;
};
