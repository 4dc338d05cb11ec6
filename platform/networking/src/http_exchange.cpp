#include "http_exchange.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kivo::networking {

namespace {

constexpr int kPollMs = 20;

struct Channel
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<QByteArray, int>> chunks; // with the HTTP status
    qint64 queuedBytes = 0;
    // Set by the network thread while its loop runs: asks it to read on.
    std::function<void()> wake;
    bool done = false;
    std::atomic<bool> abort{false};
    HttpResponse response;
};

bool IsLoopbackHost(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Qt's HTTP thread reads the answer without a bound until the reply's read
// buffer size reaches it, and it takes the size only from a request that has
// started there. sendCustomRequest() queues the start (the body, even an
// empty one, goes as a device), so the size is given again in a call queued
// right behind it: it then reaches that thread ahead of the answer. It is
// set at once too, as the reply tells that thread what was read only when
// it has a size.
void LimitReadBuffer(QNetworkReply* reply, qint64 bytes)
{
    reply->setReadBufferSize(bytes);
    QMetaObject::invokeMethod(reply, [reply, bytes] { reply->setReadBufferSize(bytes); }, Qt::QueuedConnection);
}

void Exchange(const HttpRequest& request, bool streaming, Channel& channel)
{
    QEventLoop loop;
    QNetworkAccessManager manager;
    // The credential must not travel to a proxy for a local service.
    if (IsLoopbackHost(request.url))
        manager.setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setTransferTimeout(request.inactivityTimeoutMs);
    for (const auto& header : request.headers)
        networkRequest.setRawHeader(header.first, header.second);
    if (!request.contentType.isEmpty())
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);

    // Qt's HTTP/2 grants the sender more window as data arrives, not as it
    // is read, so only HTTP/1.1 lets a slow writer hold the sender back.
    if (streaming)
        networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkReply* reply = manager.sendCustomRequest(networkRequest, request.method, request.body);
    bool tooLarge = false;
    bool aborted = false;
    bool deadlinePassed = false;
    qint64 received = 0;

    // The reply reads no more from the socket than it may buffer, and the
    // queue to the caller takes no more than its bound: a caller that writes
    // slowly slows the sender down instead of filling the memory.
    if (streaming)
        LimitReadBuffer(reply, HttpExchange::kReadBufferBytes);
    const auto roomInQueue = [&] {
        std::lock_guard<std::mutex> lock(channel.mutex);
        return channel.queuedBytes < HttpExchange::kQueueBytes;
    };
    auto take = [&](bool atTheEnd) {
        // An aborted reply is closed, and reading one only warns.
        if (!reply->isOpen() || tooLarge || (streaming && !atTheEnd && !roomInQueue()))
            return;
        const QByteArray data = reply->readAll();
        if (data.isEmpty())
            return;
        received += data.size();
        if (request.maxBodyBytes > 0 && received > request.maxBodyBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (streaming) {
            std::lock_guard<std::mutex> lock(channel.mutex);
            channel.queuedBytes += data.size();
            channel.response.peakQueuedBytes = std::max(channel.response.peakQueuedBytes, channel.queuedBytes);
            channel.chunks.emplace_back(
                data, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
            channel.changed.notify_all();
        } else {
            channel.response.body += data;
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] { take(false); });
    // What the reply still holds at its end is at most its read buffer.
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
        take(true);
        loop.quit();
    });
    {
        std::lock_guard<std::mutex> lock(channel.mutex);
        channel.wake = [&loop, &take] {
            QMetaObject::invokeMethod(&loop, [&take] { take(false); }, Qt::QueuedConnection);
        };
    }

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        take(false);
        if (channel.abort && !aborted && reply->isRunning()) {
            aborted = true;
            reply->abort();
        }
    });
    poll.start(kPollMs);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        if (reply->isRunning()) {
            deadlinePassed = true;
            reply->abort();
        }
    });
    if (request.totalTimeoutMs > 0)
        deadline.start(request.totalTimeoutMs);

    if (reply->isRunning())
        loop.exec();
    {
        std::lock_guard<std::mutex> lock(channel.mutex);
        channel.wake = nullptr;
    }

    HttpResponse& response = channel.response;
    response.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.errorText = reply->errorString();
    if (tooLarge)
        response.outcome = HttpResponse::Outcome::TooLarge;
    else if (aborted)
        response.outcome = HttpResponse::Outcome::Aborted;
    else if (deadlinePassed)
        response.outcome = HttpResponse::Outcome::DeadlinePassed;
    else if (reply->error() == QNetworkReply::OperationCanceledError
             || reply->error() == QNetworkReply::TimeoutError)
        response.outcome = HttpResponse::Outcome::TimedOut; // the transfer timeout cancels the reply
    else if (response.httpStatus > 0)
        response.outcome = HttpResponse::Outcome::Answered;
    else
        response.outcome = HttpResponse::Outcome::NetworkError;
    delete reply;
}

} // namespace

HttpResponse HttpExchange::Run(const HttpRequest& request, const Sink& sink, const std::function<bool()>& cancelled)
{
    if (!QCoreApplication::instance()) {
        HttpResponse response;
        response.errorText = "The network needs a running application object.";
        return response;
    }
    Channel channel;
    const bool streaming = static_cast<bool>(sink);
    std::thread worker([&] {
        Exchange(request, streaming, channel);
        std::lock_guard<std::mutex> lock(channel.mutex);
        channel.done = true;
        channel.changed.notify_all();
    });

    for (;;) {
        std::deque<std::pair<QByteArray, int>> pending;
        bool done = false;
        {
            std::unique_lock<std::mutex> lock(channel.mutex);
            channel.changed.wait_for(lock, std::chrono::milliseconds(kPollMs),
                                     [&] { return channel.done || !channel.chunks.empty(); });
            pending.swap(channel.chunks);
            done = channel.done;
        }
        // A chunk counts as queued until the sink is through with it.
        for (const auto& [chunk, status] : pending) {
            if (!channel.abort && !sink(chunk, status))
                channel.abort = true;
            std::lock_guard<std::mutex> lock(channel.mutex);
            const bool wasFull = channel.queuedBytes >= kQueueBytes;
            channel.queuedBytes -= chunk.size();
            if (wasFull && channel.queuedBytes < kQueueBytes && channel.wake)
                channel.wake();
        }
        if (cancelled && !channel.abort && cancelled())
            channel.abort = true;
        if (done)
            break;
    }
    worker.join();
    return std::move(channel.response);
}

} // namespace kivo::networking
