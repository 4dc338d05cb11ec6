#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>
#include <thread>

class QEventLoop;

// A misbehaving web service for the client's refusals: answers fixed JSON per
// path on 127.0.0.1 from a thread of its own, so the blocking client calls
// of the test thread can reach it.
class RogueService
{
public:
    struct Answer
    {
        Answer(const QByteArray& json, int httpStatus = 200) : body(json), status(httpStatus) {}
        QByteArray body;
        int status;
    };

    explicit RogueService(std::map<QString, Answer> answers);
    ~RogueService();

    QString BaseUrl() const;

private:
    std::map<QString, Answer> answers_;
    std::thread thread_;
    std::atomic<quint16> port_{0};
    std::atomic<QEventLoop*> loop_{nullptr};
};
