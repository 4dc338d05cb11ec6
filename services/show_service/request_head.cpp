/*
 * Turns the raw bytes of a request head into a RequestHead, or into a refusal with its HTTP
 * status. ParseRequestHead goes through the request line, then the headers, then the fields
 * derived from them, and the first broken rule ends the parse. The helpers hold the character and
 * number rules. The body limit is compared with the declared length, so an oversized upload is
 * refused without its body.
 */
#include "request_head.h"

#include <QList>

#include <optional>

namespace {

// The form a method and a header name must have: visible ASCII without separators. "Host" passes,
// while "Host " with a trailing space does not.
bool IsToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || QByteArray("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    }
    return true;
}

bool HasControl(const QByteArray& text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F)
            return true;
    }
    return false;
}

// Digits only, at most 18 of them so the value fits.
std::optional<qint64> Length(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

HeadRefusal Refuse(int status, const char* text)
{
    return {status, QString::fromLatin1(text)};
}

} // namespace

std::variant<RequestHead, HeadRefusal> ParseRequestHead(const QByteArray& head, qint64 maxBodyBytes)
{
    QList<QByteArray> lines = head.split('\n');
    // Text that ends in a line feed splits into a last, empty piece, so "GET / HTTP/1.1\r\n" gives
    // two. A last piece with content means the head was cut off inside a line.
    if (lines.size() < 2 || !lines.last().isEmpty())
        return Refuse(400, "The request head is malformed.");
    lines.removeLast();
    RequestHead parsed;
    HttpRequest& request = parsed.request;

    QByteArray requestLine = lines.first();
    // Splitting at the line feed leaves the carriage return on the line; asking for it refuses
    // lines ended by a bare line feed.
    if (!requestLine.endsWith('\r'))
        return Refuse(400, "The request line is malformed.");
    requestLine.chop(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !IsToken(parts[0]) || !parts[1].startsWith('/') || HasControl(parts[1])
        || parts[1].contains(' '))
        return Refuse(400, "The request line is malformed.");
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")
        return Refuse(505, "Only HTTP/1.0 and HTTP/1.1 are spoken here.");
    request.method = parts[0];
    // Only a path and a query: a target starting "//" is no host name here.
    const qsizetype question = parts[1].indexOf('?');
    request.url.setPath(QString::fromLatin1(question < 0 ? parts[1] : parts[1].left(question)), QUrl::StrictMode);
    if (question >= 0)
        request.url.setQuery(QString::fromLatin1(parts[1].mid(question + 1)), QUrl::StrictMode);
    if (!request.url.isValid() || parts[1].contains('#'))
        return Refuse(400, "The request target is malformed.");
    // HTTP/1.1 keeps a connection open by default and HTTP/1.0 closes it; a Connection header can
    // override either below.
    parsed.keepAlive = parts[2] == "HTTP/1.1";

    std::optional<qint64> contentLength;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (!line.endsWith('\r'))
            return Refuse(400, "A header line is malformed.");
        line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // Zero means an empty name and -1 a missing colon. A continuation line that starts with a
        // space fails the token test.
        if (colon <= 0 || !IsToken(line.left(colon)))
            return Refuse(400, "A header line is malformed.");
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (HasControl(value))
            return Refuse(400, "A header value holds a control character.");
        if (name == "content-length") {
            const auto length = Length(value);
            // Repeated lengths must agree: 5 and 5 pass, 5 and 6 do not, since the end of the body
            // would be in doubt.
            if (!length || (contentLength && *contentLength != *length))
                return Refuse(400, "The Content-Length is not valid.");
            contentLength = length;
        }
        // Refused even beside a valid Content-Length, because the body is measured by that length
        // alone.
        if (name == "transfer-encoding")
            return Refuse(411, "A request body needs a Content-Length.");
        // Repeated headers are joined, so "a" and "b" become "a, b". Two equal lengths are stored
        // as "5, 5", so callers should use parsed.contentLength and not the header text.
        auto& stored = request.headers[name];
        stored = stored.isEmpty() ? value : stored + ", " + value;
    }

    const QByteArray connection = request.Header("connection").toLower();
    if (connection.contains("close"))
        parsed.keepAlive = false;
    else if (connection.contains("keep-alive"))
        parsed.keepAlive = true;
    parsed.expectContinue = request.Header("expect").toLower() == "100-continue";
    parsed.contentLength = contentLength.value_or(0);
    if (parsed.contentLength > maxBodyBytes)
        return Refuse(413, "The request body is larger than the service accepts.");
    return parsed;
}
