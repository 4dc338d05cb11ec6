#include "http_listener.h"

#include <QSslSocket>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kResumeAfterMs = 100;
// A body is cut off for another only this far behind its pace, so an upload
// that has only just begun is never taken for a slow one.
constexpr qint64 kBodyGraceMs = 1000;
// An address whose body was cut off gets no such grace for a while: else
// slow uploaders of many networks, each back at once when cut off, keep
// every held body just begun and no other upload ever finds room.
constexpr qint64 kCutOffMemoryMs = 60000;
constexpr int kCutOffMemorySize = 4096;

int OpenSpareDescriptor()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

} // namespace

HttpListener::HttpListener(const ServiceLimits& limits, HttpConnection::Admission admission,
                           HttpConnection::Handler handler, QObject* parent)
    : QTcpServer(parent)
    , limits_(limits)
    , budget_(limits.maxBodyBytesInAll, limits.PeerBodyShare(), limits.NetworkBodyShare())
    , admission_(std::move(admission))
    , handler_(std::move(handler))
    , maxConnections_(limits.EffectiveMaxConnections())
    , peerShare_(limits.PeerConnectionShare(maxConnections_))
    , spareDescriptor_(OpenSpareDescriptor())
{
    connect(this, &QTcpServer::acceptError, this, &HttpListener::OnAcceptError);
    clock_.start();
    budget_.SetMakeRoom([this](const QHostAddress& peer, BodyBudget::Short what) { return MakeBodyRoom(peer, what); });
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
    if (!MakeRoomFor(peer) || !MakeRoom(peer)) {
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

HttpConnection* HttpListener::FurthestBehind(const std::function<bool(const HttpConnection&)>& among,
                                             qint64 leastBehindMs) const
{
    HttpConnection* furthest = nullptr;
    qint64 furthestMs = leastBehindMs;
    for (HttpConnection* connection : connections_) {
        if (!among(*connection))
            continue;
        const qint64 behindMs = connection->BehindMs();
        if (behindMs >= furthestMs && (!furthest || behindMs > furthestMs)) {
            furthest = connection;
            furthestMs = behindMs;
        }
    }
    return furthest;
}

bool HttpListener::MakeRoom(const QHostAddress& peer)
{
    if (static_cast<int>(connections_.size()) < maxConnections_)
        return true;
    // The address's own first: a client that reconnects each time one of
    // its connections gives way then only ever replaces its own.
    HttpConnection* slowest =
        FurthestBehind([&peer](const HttpConnection& connection) { return connection.Peer() == peer; }, 0);
    if (!slowest)
        slowest = FurthestBehind([](const HttpConnection&) { return true; }, 0);
    if (!slowest)
        return false;
    slowest->Abort(); // `closed` forgets it at once
    return static_cast<int>(connections_.size()) < maxConnections_;
}

bool HttpListener::MakeRoomFor(const QHostAddress& peer)
{
    if (perPeer_.value(peer) < peerShare_)
        return true;
    HttpConnection* slowest =
        FurthestBehind([&peer](const HttpConnection& connection) { return connection.Peer() == peer; }, 0);
    if (!slowest)
        return false;
    slowest->Abort();
    return perPeer_.value(peer) < peerShare_;
}

bool HttpListener::MakeBodyRoom(const QHostAddress& peer, BodyBudget::Short what)
{
    // An address at its share waits: were it to cut off its own slow bodies,
    // its new ones would never be a while behind for others to cut off.
    if (what == BodyBudget::Short::Address)
        return false;
    const QHostAddress network = BodyBudget::NetworkOf(peer);
    HttpConnection* slowest = FurthestBehind(
        [&](const HttpConnection& connection) {
            if (connection.HeldBodyBytes() <= 0)
                return false;
            if (what == BodyBudget::Short::Network && BodyBudget::NetworkOf(connection.Peer()) != network)
                return false;
            return connection.BehindMs() >= BodyGraceMs(connection.Peer());
        },
        0);
    if (!slowest)
        return false;
    RememberCutOff(slowest->Peer());
    slowest->CutOffBody(); // its bytes go back to the budget at once
    return true;
}

qint64 HttpListener::BodyGraceMs(const QHostAddress& peer) const
{
    const auto cut = cutOff_.constFind(peer);
    if (cut != cutOff_.constEnd() && clock_.elapsed() - cut.value() < kCutOffMemoryMs)
        return 0;
    return kBodyGraceMs;
}

void HttpListener::RememberCutOff(const QHostAddress& peer)
{
    const qint64 now = clock_.elapsed();
    if (cutOff_.size() >= kCutOffMemorySize) {
        for (auto it = cutOff_.begin(); it != cutOff_.end();)
            it = now - it.value() >= kCutOffMemoryMs ? cutOff_.erase(it) : std::next(it);
        if (cutOff_.size() >= kCutOffMemorySize)
            cutOff_.clear(); // a flood of addresses: start the memory afresh
    }
    cutOff_.insert(peer, now);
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
