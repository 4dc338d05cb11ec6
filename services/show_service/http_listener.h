#pragma once

#include "http_connection.h"
#include "service_limits.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>
#include <optional>
#include <set>

// Accepts clients within the connection caps and hands each to an
// HttpConnection. When every slot is taken, the connection furthest behind
// its pace makes room, the address's own if it has one behind; so does the
// address's own furthest behind when the address is at its share. Only a client finding every connection it could
// replace ahead of its pace is turned away. An upload that does not fit the
// body budget of its network or of all likewise makes room by cutting off
// the slowest body there, once that body is a while behind (at once for an
// address whose body was cut off lately). Running out of
// descriptors never stops it accepting for good.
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
    // The connection furthest behind of those `among` takes, if that is at
    // least `leastBehindMs`.
    HttpConnection* FurthestBehind(const std::function<bool(const HttpConnection&)>& among,
                                   qint64 leastBehindMs) const;
    bool MakeRoom(const QHostAddress& peer);
    bool MakeRoomFor(const QHostAddress& peer);
    bool MakeBodyRoom(const QHostAddress& peer, BodyBudget::Short what);
    // How far behind its pace a body of the address must be to be cut off.
    qint64 BodyGraceMs(const QHostAddress& peer) const;
    void RememberCutOff(const QHostAddress& peer);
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
    QHash<QHostAddress, qint64> cutOff_; // when an address's body was last cut off
    QElapsedTimer clock_;
    int spareDescriptor_ = -1;
};
