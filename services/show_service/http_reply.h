#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QJsonObject>

#include <memory>

// What a route answers: a status, and a body in memory or a file that is
// streamed from disk as the client reads it.
struct HttpReply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    std::unique_ptr<QIODevice> stream; // open for reading; its size() is sent
    bool closeAfter = false;

    static HttpReply Json(const QJsonObject& object, int status = 200);
    static HttpReply Error(int status, const QString& text);
    static HttpReply Bytes(QByteArray body);
    static HttpReply File(std::unique_ptr<QIODevice> file);

    static QByteArray ReasonPhrase(int status);
};
