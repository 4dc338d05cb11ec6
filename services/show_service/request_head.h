#pragma once

#include "http_request.h"

#include <QString>

#include <variant>

// A request line and its headers, each line with its CRLF but without the
// blank line that ends them, read before any of the body.
struct RequestHead
{
    HttpRequest request; // without a body
    qint64 contentLength = 0;
    bool keepAlive = true;
    bool expectContinue = false;
};

struct HeadRefusal
{
    int status = 400;
    QString text;
};

// The head, or why it is refused: 400 malformed, 411 a body without a length,
// 413 a body over `maxBodyBytes`, 505 not HTTP/1.x.
std::variant<RequestHead, HeadRefusal> ParseRequestHead(const QByteArray& head, qint64 maxBodyBytes);
