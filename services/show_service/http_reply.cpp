/*
 * Builds the replies that route handlers return, each starting from the defaults of HttpReply,
 * which are status 200 and JSON. Error goes through Json, so a refusal has the same content type
 * as an ordinary answer. Bytes and File switch to binary and differ in whether the payload sits in
 * body or is read from stream.
 */
#include "http_reply.h"

#include <QJsonDocument>

HttpReply HttpReply::Json(const QJsonObject& object, int status)
{
    HttpReply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

HttpReply HttpReply::Error(int status, const QString& text)
{
    return Json(QJsonObject{{"error", text}}, status);
}

HttpReply HttpReply::Bytes(QByteArray body)
{
    HttpReply reply;
    reply.contentType = "application/octet-stream";
    reply.body = std::move(body);
    return reply;
}

HttpReply HttpReply::File(std::unique_ptr<QIODevice> file)
{
    HttpReply reply;
    reply.contentType = "application/octet-stream";
    reply.stream = std::move(file);
    return reply;
}

QByteArray HttpReply::ReasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // A status without a case, such as 418, still gets a phrase, so the caller is never handed an
    // empty one.
    default: return "Status";
    }
}
