#include "http_listener.h"

#include <QSslSocket>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kResumeAfterMs = 100;

int OpenSpareDescriptor()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

} // namespace

HttpListener::HttpListener(const ServiceLimits& limits, HttpConnection::Admission admission,
                           HttpConnection::Handler handler, QObject* parent)
    : QTcpServer(parent)
    , limits_(limits)
    , budget_(limits.maxBodyBytesInAll, limits.PeerBodyShare())
    , admission_(std::move(admission))
    , handler_(std::move(handler))
    , maxConnections_(limits.EffectiveMaxConnections())
    , peerShare_(limits.PeerConnectionShare(maxConnections_))
    , spareDescriptor_(OpenSpareDescriptor())
{
    connect(this, &QTcpServer::acceptError, this, &HttpListener::OnAcceptError);
}

HttpListener::~HttpListener()
{
    // Connections use the budget: they go before it does.
    for (HttpConnection* connection : connections_) {
        disconnect(connection, nullptr, this, nullptr);
        delete connection;
    }
    if (spareDescriptor_ >= 0)
        ::close(spareDescriptor_);
}

void HttpListener::incomingConnection(qintptr descriptor)
{
    QTcpSocket* socket = tls_ ? new QSslSocket : new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    if (!MakeRoomFor(peer) || !MakeRoom()) {
        socket->abort();
        delete socket;
        return;
    }
    if (auto* secure = qobject_cast<QSslSocket*>(socket)) {
        secure->setSslConfiguration(*tls_);
        secure->startServerEncryption();
    }
    auto* connection = new HttpConnection(socket, limits_, budget_, admission_, handler_, this);
    connections_.insert(connection);
    ++perPeer_[peer];
    connect(connection, &HttpConnection::closed, this, &HttpListener::Forget);
}

bool HttpListener::CloseLongestIdle(const QHostAddress* peer)
{
    HttpConnection* longestIdle = nullptr;
    for (HttpConnection* connection : connections_)
        if (connection->IsIdle() && (!peer || connection->Peer() == *peer)
            && (!longestIdle || connection->IdleMs() > longestIdle->IdleMs()))
            longestIdle = connection;
    if (!longestIdle)
        return false;
    longestIdle->Abort(); // `closed` forgets it at once
    return true;
}

bool HttpListener::MakeRoom()
{
    if (static_cast<int>(connections_.size()) < maxConnections_)
        return true;
    return CloseLongestIdle(nullptr) && static_cast<int>(connections_.size()) < maxConnections_;
}

bool HttpListener::MakeRoomFor(const QHostAddress& peer)
{
    if (perPeer_.value(peer) < peerShare_)
        return true;
    return CloseLongestIdle(&peer) && perPeer_.value(peer) < peerShare_;
}

void HttpListener::Forget(HttpConnection* connection)
{
    if (connections_.erase(connection) == 0)
        return;
    const QHostAddress peer = connection->Peer();
    if (--perPeer_[peer] <= 0)
        perPeer_.remove(peer);
}

void HttpListener::OnAcceptError()
{
    // Qt stops accepting on an error such as running out of descriptors.
    // The spare descriptor lets one waiting client be accepted and closed
    // rather than left hanging; accepting resumes shortly either way.
    if (spareDescriptor_ >= 0) {
        ::close(spareDescriptor_);
        const int waiting = ::accept4(static_cast<int>(socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC);
        if (waiting >= 0)
            ::close(waiting);
        spareDescriptor_ = OpenSpareDescriptor();
    }
    QTimer::singleShot(kResumeAfterMs, this, [this] { resumeAccepting(); });
}
