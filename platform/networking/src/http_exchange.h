#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

namespace kivo::networking {

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray contentType;
    QByteArray body;
    int inactivityTimeoutMs = 15000;
    int totalTimeoutMs = 0; // 0: no limit
    qint64 maxBodyBytes = 4 * 1024 * 1024;
};

struct HttpResponse
{
    // TimedOut: nothing arrived for the inactivity time; DeadlinePassed: the
    // whole exchange took longer than its total time.
    enum class Outcome { Answered, NetworkError, TimedOut, DeadlinePassed, TooLarge, Aborted };

    Outcome outcome = Outcome::NetworkError;
    int httpStatus = 0;
    QString errorText;
    QByteArray body; // empty when the chunks went to a sink
    // The most bytes that waited for the sink, or were in its hands, at one time.
    qint64 peakQueuedBytes = 0;
};

// One HTTP exchange, synchronous for the caller. The request runs on a private
// thread with its own event loop, so the calling thread processes no events;
// chunks reach `sink` on the calling thread with the answer's HTTP status
// (returning false aborts), and `cancelled` is polled there. While the sink
// is behind, the network thread stops reading from the socket.
class HttpExchange
{
public:
    using Sink = std::function<bool(const QByteArray& chunk, int httpStatus)>;

    // With a sink, at most about kQueueBytes + 3 * kReadBufferBytes of the
    // answer are held at once, whatever its size: the queue takes one read
    // past its bound, and Qt holds a read buffer in the reply and one more
    // on its HTTP thread.
    static constexpr qint64 kQueueBytes = 4 * 1024 * 1024;
    static constexpr qint64 kReadBufferBytes = 512 * 1024;

    static HttpResponse Run(const HttpRequest& request, const Sink& sink = {},
                            const std::function<bool()>& cancelled = {});
};

} // namespace kivo::networking
