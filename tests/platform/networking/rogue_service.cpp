/*
 * Serves fixed JSON answers by path from an event loop in its own thread. The constructor waits up
 * to ten seconds for that loop to be published, and the destructor quits it and joins the thread.
 */
#include "rogue_service.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QMetaObject>

RogueService::RogueService(std::map<QString, Answer> answers)
    : answers_(std::move(answers))
{
    thread_ = std::thread([this] {
        QEventLoop loop;
        QHttpServer server;
        for (const auto& [path, answer] : answers_) {
            // Each handler gets its own copy of the answer to capture.
            const Answer fixed = answer;
            server.route(path, [fixed](const QHttpServerRequest&) {
                return QHttpServerResponse("application/json", fixed.body,
                                           static_cast<QHttpServerResponse::StatusCode>(fixed.status));
            });
        }
        // Stored before loop_, which is what the constructor waits for, so BaseUrl() has the port
        // once the loop is seen.
        port_ = server.listen(QHostAddress::LocalHost, 0);
        loop_ = &loop;
        loop.exec();
    });
    const QDeadlineTimer deadline(10000);
    while (!loop_ && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

RogueService::~RogueService()
{
    if (QEventLoop* loop = loop_)
        QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread_.join();
}

QString RogueService::BaseUrl() const
{
    return QString("http://127.0.0.1:%1/").arg(port_.load());
}
