#pragma once

#include "body_budget.h"
#include "http_reply.h"
#include "http_request.h"
#include "request_head.h"
#include "service_limits.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class QTcpSocket;

// One client connection: reads one request at a time within the limits,
// answers it, and keeps the connection for the next unless either side
// closes it or it makes no progress for too long. Only bytes of a request
// are progress, never blank lines between requests; the head and the body
// each have an overall deadline besides. It never holds more than one head
// of `maxHeaderBytes` and one body of `maxBodyBytes` of a client's bytes.
// How far it is behind the pace of a client that means to finish tells
// which connections give way first when the service is full.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    // Looks at a head before its body is read: a refusal is answered at once
    // and the body is never read.
    using Admission = std::function<std::optional<HttpReply>(const HttpRequest& head)>;
    using Handler = std::function<HttpReply(const HttpRequest& request)>;

    // Takes the socket, connected (and for TLS, encrypting).
    // The budget must outlive the connection.
    HttpConnection(QTcpSocket* socket, const ServiceLimits& limits, BodyBudget& budget, Admission admission,
                   Handler handler, QObject* parent = nullptr);
    ~HttpConnection() override;

    QHostAddress Peer() const { return peer_; }
    // How long it has been behind its pace, less when it is ahead: waiting
    // for a request and for all of its head (which a client sends at once)
    // counts all of its time, a body as much as falls short of the
    // bytes due by now: the whole by its deadline, and each byte at least at
    // the least rate. While the answer is sent it counts since the client
    // took any; closing after an answer counts as more than any wait.
    qint64 BehindMs() const;
    // Of the body budget, for the body being read.
    qint64 HeldBodyBytes() const { return reserved_; }
    // Closes at once; `closed` follows.
    void Abort();
    // Refuses the body being read, which gives its bytes back to the budget.
    void CutOffBody();

signals:
    void closed(HttpConnection* connection);

private:
    enum class State { ReadingHead, ReadingBody, Writing, Closing, Closed };

    void OnReadyRead();
    void ReadHead();
    // Drops blank lines before a head; the head's deadline starts with its
    // first other byte, and each new byte of it is progress.
    void TakeHeadBytes();
    void ReadBody();
    void Dispatch();
    void Send(HttpReply reply);
    void OnBytesWritten();
    void FeedStream();
    void FinishReply();
    void Refuse(int status, const QString& text);
    void CloseGracefully();
    void Finish();
    // Progress: the idle time starts again.
    void Touch();
    // The timer, for the nearer of the idle time and the request's deadline.
    void Arm();
    void OnTimeout();
    // Forgets the current request and gives its body's bytes back to the budget.
    void DropRequest();

    QTcpSocket* socket_;
    QHostAddress peer_;
    ServiceLimits limits_;
    BodyBudget& budget_;
    qint64 reserved_ = 0;
    Admission admission_;
    Handler handler_;

    State state_ = State::ReadingHead;
    QByteArray buffer_; // bytes read but not yet part of a request
    bool headStarted_ = false;
    qsizetype headBytesSeen_ = 0;
    QDeadlineTimer requestDeadline_; // of the head or the body being read
    std::optional<RequestHead> head_;
    HttpReply reply_;
    qint64 streamLeft_ = 0;
    bool keepAlive_ = true;
    QTimer timer_;
    QElapsedTimer activity_;
    QElapsedTimer step_; // since the wait for a request, its body or closing began
};
