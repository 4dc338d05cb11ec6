#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <map>

// One request as the connection read it, its body within the service's limit.
struct HttpRequest
{
    QByteArray method;
    QUrl url; // path and query of the request target
    std::map<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QHostAddress peer;

    // The value of a header ("" when absent); the name in any case.
    QByteArray Header(const QByteArray& name) const
    {
        const auto found = headers.find(name.toLower());
        return found == headers.end() ? QByteArray() : found->second;
    }
    QUrlQuery Query() const { return QUrlQuery(url); }
};
