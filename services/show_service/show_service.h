#pragma once

#include "download_tokens.h"
#include "show_catalog.h"

#include <QHostAddress>
#include <QHttpServer>

#include <memory>

class QHttpServerRequest;
class QHttpServerResponse;

// The web service: routes of the show-data protocol over a show catalog.
class ShowService
{
public:
    explicit ShowService(std::unique_ptr<ShowCatalog> catalog);

    // The port it listens on, 0 when it could not listen.
    quint16 Listen(const QHostAddress& address, quint16 port);
    QHttpServer& Server() { return server_; }

private:
    QHttpServerResponse ShowFiles(const QHttpServerRequest& request);
    QHttpServerResponse ShowFile(const QHttpServerRequest& request);
    QHttpServerResponse ListLogs(const QHttpServerRequest& request);
    QHttpServerResponse LatestLog(const QHttpServerRequest& request);
    QHttpServerResponse LogLink(const QHttpServerRequest& request);
    QHttpServerResponse DownloadLog(const QHttpServerRequest& request);
    QHttpServerResponse UploadLog(const QHttpServerRequest& request);

    // The show the request's credential belongs to; null with `refusal` set
    // (401 for a missing or unknown credential, 400 for a bad product type).
    ServedShow* Authorise(const QHttpServerRequest& request, std::unique_ptr<QHttpServerResponse>& refusal) const;

    std::unique_ptr<ShowCatalog> catalog_;
    DownloadTokens tokens_;
    QHttpServer server_;
};
