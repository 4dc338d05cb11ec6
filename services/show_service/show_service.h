#pragma once

#include "download_tokens.h"
#include "http_listener.h"
#include "http_reply.h"
#include "http_request.h"
#include "service_limits.h"
#include "show_catalog.h"

#include <QHostAddress>

#include <memory>
#include <optional>
#include <vector>

class QSslCertificate;
class QSslKey;

// The web service: routes of the show-data protocol over a show catalog.
class ShowService
{
public:
    ShowService(std::unique_ptr<ShowCatalog> catalog, const ServiceLimits& limits);

    // The port it listens on, 0 when it could not listen.
    quint16 Listen(const QHostAddress& address, quint16 port);
    void UseTls(const QSslCertificate& certificate, const QSslKey& key);
    int MaxConnections() const { return listener_.MaxConnections(); }

private:
    struct RouteEntry
    {
        QByteArray method;
        const char* path; // without the leading '/'
        bool needsCredential;
        HttpReply (ShowService::*handler)(const HttpRequest& request);
    };

    // A refusal for a head that no route takes or whose sender is not let in.
    std::optional<HttpReply> Admit(const HttpRequest& head);
    HttpReply Handle(const HttpRequest& request);
    const RouteEntry* FindRoute(const HttpRequest& request, bool& pathKnown) const;

    HttpReply ShowFiles(const HttpRequest& request);
    HttpReply ShowFile(const HttpRequest& request);
    HttpReply ListLogs(const HttpRequest& request);
    HttpReply LatestLog(const HttpRequest& request);
    HttpReply LogLink(const HttpRequest& request);
    HttpReply DownloadLog(const HttpRequest& request);
    HttpReply UploadLog(const HttpRequest& request);

    // The show the request's credential belongs to; null with `refusal` set
    // (401 for a missing or unknown credential, 400 for a bad product type).
    ServedShow* Authorise(const HttpRequest& request, std::optional<HttpReply>& refusal) const;

    std::unique_ptr<ShowCatalog> catalog_;
    DownloadTokens tokens_;
    std::vector<RouteEntry> routes_;
    HttpListener listener_;
};
