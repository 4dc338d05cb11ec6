#include "http_connection.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <sys/socket.h>

#include <algorithm>

namespace {

constexpr qint64 kReadChunk = 64 * 1024;
// A streamed file is read on while less than this waits to be sent.
constexpr qint64 kWriteLowWater = 256 * 1024;
// After a refusal the rest of the client's request is read and dropped this
// long, so it sees the answer rather than a reset connection.
constexpr int kLingerMs = 2000;
// Bytes of a body a client sends at least as fast as this, or falls behind:
// far below any network a player uses, far above a trickle.
constexpr qint64 kLeastBytesPerSecond = 32 * 1024;

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, const ServiceLimits& limits, BodyBudget& budget,
                               Admission admission, Handler handler, QObject* parent)
    : QObject(parent)
    , socket_(socket)
    , peer_(socket->peerAddress())
    , limits_(limits)
    , budget_(budget)
    , admission_(std::move(admission))
    , handler_(std::move(handler))
{
    socket_->setParent(this);
    // Qt reads from the kernel only while its buffer has room: a client
    // cannot make the service hold more than this beyond the current request.
    socket_->setReadBufferSize(kReadChunk);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &HttpConnection::OnTimeout);
    connect(socket_, &QIODevice::readyRead, this, &HttpConnection::OnReadyRead);
    connect(socket_, &QIODevice::bytesWritten, this, &HttpConnection::OnBytesWritten);
    connect(socket_, &QAbstractSocket::disconnected, this, &HttpConnection::Finish);
    connect(socket_, &QAbstractSocket::errorOccurred, this, &HttpConnection::Finish);
    step_.start();
    Touch();
    if (socket_->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::OnReadyRead);
}

HttpConnection::~HttpConnection() = default;

qint64 HttpConnection::BehindMs() const
{
    const qint64 elapsed = step_.elapsed();
    switch (state_) {
    case State::ReadingHead:
        return elapsed;
    case State::ReadingBody: {
        const qint64 perSecond = std::max(kLeastBytesPerSecond, head_->contentLength * 1000 / limits_.bodyTimeoutMs);
        return elapsed - head_->request.body.size() * 1000 / perSecond;
    }
    case State::Writing:
        return activity_.elapsed();
    case State::Closing:
    case State::Closed:
        break;
    }
    return limits_.idleTimeoutMs + elapsed;
}

void HttpConnection::Abort()
{
    Finish();
}

void HttpConnection::CutOffBody()
{
    if (state_ == State::ReadingBody)
        Refuse(408, "The upload came in too slowly and gave way to others; try again.");
}

void HttpConnection::Touch()
{
    activity_.restart();
    Arm();
}

void HttpConnection::Arm()
{
    qint64 wait = limits_.idleTimeoutMs - activity_.elapsed();
    if ((state_ == State::ReadingHead && headStarted_) || state_ == State::ReadingBody)
        wait = std::min(wait, requestDeadline_.remainingTime());
    timer_.start(static_cast<int>(std::max<qint64>(wait, 0)));
}

void HttpConnection::OnReadyRead()
{
    switch (state_) {
    case State::ReadingHead:
        ReadHead();
        break;
    case State::ReadingBody:
        ReadBody();
        break;
    case State::Closing:
        while (socket_->bytesAvailable() > 0 && !socket_->read(kReadChunk).isEmpty()) {
        }
        break;
    case State::Writing: // the next request waits in the socket's bounded buffer
    case State::Closed:
        break;
    }
}

void HttpConnection::ReadHead()
{
    const qint64 limit = limits_.maxHeaderBytes;
    qsizetype end = -1;
    for (;;) {
        TakeHeadBytes();
        end = buffer_.indexOf("\r\n\r\n");
        if ((end >= 0 && end + 2 > limit) || (end < 0 && buffer_.size() >= limit + 2)) {
            Refuse(431, "The request's headers are larger than the service accepts.");
            return;
        }
        if (end >= 0)
            break;
        if (socket_->bytesAvailable() <= 0)
            return;
        buffer_ += socket_->read(std::min<qint64>(limit + 2 - buffer_.size(), kReadChunk));
    }

    auto parsed = ParseRequestHead(buffer_.left(end + 2), limits_.maxBodyBytes);
    buffer_.remove(0, end + 4);
    headStarted_ = false;
    headBytesSeen_ = 0;
    if (const auto* refusal = std::get_if<HeadRefusal>(&parsed)) {
        Refuse(refusal->status, refusal->text);
        return;
    }
    head_ = std::get<RequestHead>(std::move(parsed));
    head_->request.peer = peer_;
    keepAlive_ = head_->keepAlive;
    if (auto refusal = admission_(head_->request)) {
        // The body, if any, is never read: the connection cannot go on after it.
        refusal->closeAfter = refusal->closeAfter || head_->contentLength > 0;
        DropRequest();
        Send(std::move(*refusal));
        return;
    }
    if (!budget_.TryReserve(peer_, head_->contentLength)) {
        DropRequest();
        HttpReply busy = HttpReply::Error(503, "The service is busy with other uploads; try again shortly.");
        busy.closeAfter = true;
        Send(std::move(busy));
        return;
    }
    reserved_ = head_->contentLength;
    if (head_->expectContinue && head_->contentLength > 0)
        socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
    state_ = State::ReadingBody;
    step_.restart();
    requestDeadline_.setRemainingTime(limits_.bodyTimeoutMs);
    Touch();
    ReadBody();
}

void HttpConnection::TakeHeadBytes()
{
    if (!headStarted_) {
        while (buffer_.startsWith("\r\n"))
            buffer_.remove(0, 2);
        // A lone CR may be half of one more blank line.
        if (buffer_.isEmpty() || buffer_ == "\r")
            return;
        headStarted_ = true;
        requestDeadline_.setRemainingTime(limits_.headTimeoutMs);
    }
    if (buffer_.size() > headBytesSeen_) {
        headBytesSeen_ = buffer_.size();
        Touch();
    }
}

void HttpConnection::ReadBody()
{
    QByteArray& body = head_->request.body;
    const qint64 length = head_->contentLength;
    auto take = [&](const QByteArray& bytes) {
        if (body.isEmpty() && !bytes.isEmpty())
            body.reserve(static_cast<qsizetype>(length)); // exactly the body, never more
        body += bytes;
    };
    const qint64 fromBuffer = std::min<qint64>(length - body.size(), buffer_.size());
    if (fromBuffer > 0) {
        take(buffer_.left(fromBuffer));
        buffer_.remove(0, fromBuffer);
    }
    while (body.size() < length && socket_->bytesAvailable() > 0) {
        take(socket_->read(std::min<qint64>(length - body.size(), kReadChunk)));
        Touch();
    }
    if (body.size() >= length)
        Dispatch();
}

void HttpConnection::Dispatch()
{
    state_ = State::Writing;
    HttpReply reply;
    try {
        reply = handler_(head_->request);
    } catch (const std::exception& error) {
        reply = HttpReply::Error(500, QString("The request failed: ") + error.what());
    } catch (...) {
        reply = HttpReply::Error(500, "The request failed.");
    }
    DropRequest();
    Send(std::move(reply));
}

void HttpConnection::Send(HttpReply reply)
{
    reply_ = std::move(reply);
    if (reply_.closeAfter)
        keepAlive_ = false;
    const qint64 length = reply_.stream ? reply_.stream->size() : reply_.body.size();
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(reply_.status) + " "
        + HttpReply::ReasonPhrase(reply_.status) + "\r\nContent-Type: " + reply_.contentType
        + "\r\nContent-Length: " + QByteArray::number(length) + "\r\nConnection: "
        + (keepAlive_ ? "keep-alive" : "close") + "\r\n\r\n";
    streamLeft_ = reply_.stream ? length : 0;
    state_ = State::Writing;
    Touch();
    socket_->write(head);
    if (!reply_.body.isEmpty())
        socket_->write(reply_.body);
    reply_.body.clear();
    FeedStream();
}

void HttpConnection::OnBytesWritten()
{
    if (state_ != State::Writing)
        return;
    Touch();
    FeedStream();
    if (state_ == State::Writing && !reply_.stream && socket_->bytesToWrite() == 0)
        FinishReply();
}

void HttpConnection::FeedStream()
{
    while (reply_.stream && socket_->bytesToWrite() < kWriteLowWater) {
        if (streamLeft_ <= 0) { // a file that grew meanwhile is cut at the length sent
            reply_.stream.reset();
            return;
        }
        const QByteArray chunk = reply_.stream->read(std::min(streamLeft_, 4 * kReadChunk));
        if (chunk.isEmpty()) { // the file shrank or failed: the promised length cannot be kept
            Finish();
            return;
        }
        streamLeft_ -= chunk.size();
        socket_->write(chunk);
    }
}

void HttpConnection::FinishReply()
{
    reply_ = HttpReply();
    if (!keepAlive_) {
        CloseGracefully();
        return;
    }
    state_ = State::ReadingHead;
    step_.restart();
    Touch();
    if (!buffer_.isEmpty() || socket_->bytesAvailable() > 0)
        ReadHead();
}

void HttpConnection::Refuse(int status, const QString& text)
{
    DropRequest();
    HttpReply reply = HttpReply::Error(status, text);
    reply.closeAfter = true;
    Send(std::move(reply));
}

void HttpConnection::CloseGracefully()
{
    state_ = State::Closing;
    step_.restart();
    buffer_.clear();
    timer_.start(kLingerMs);
    if (qobject_cast<QSslSocket*>(socket_)) {
        socket_->disconnectFromHost();
        return;
    }
    // Our side is done; what the client still sends is read and dropped
    // until it closes or the linger time ends.
    ::shutdown(static_cast<int>(socket_->socketDescriptor()), SHUT_WR);
    OnReadyRead();
}

void HttpConnection::OnTimeout()
{
    if (state_ == State::ReadingHead && !headStarted_)
        Finish(); // idle between requests
    else if (state_ == State::ReadingHead || state_ == State::ReadingBody)
        Refuse(408, "The request did not arrive in time.");
    else
        Finish(); // a client that stopped reading, or the end of lingering
}

void HttpConnection::Finish()
{
    if (state_ == State::Closed)
        return;
    state_ = State::Closed;
    timer_.stop();
    reply_ = HttpReply();
    DropRequest();
    buffer_.clear();
    socket_->abort();
    emit closed(this);
    deleteLater();
}

void HttpConnection::DropRequest()
{
    head_.reset();
    budget_.Release(peer_, reserved_);
    reserved_ = 0;
}
