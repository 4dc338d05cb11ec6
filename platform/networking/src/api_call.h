#pragma once

#include "http_exchange.h"
#include "kivo_networking_http/api_result.h"
#include "service_address.h"

#include <QJsonObject>
#include <QUrlQuery>

#include <atomic>
#include <optional>
#include <string>

namespace kivo::networking {

// One JSON call of the web-service protocol on behalf of a show.
struct ApiCall
{
    const ServiceAddress& address;
    const std::string& credential;
    int credentialType = 0;
    // When set and true, the call ends at once as cancelled.
    const std::atomic<bool>* cancel = nullptr;

    // A request with the credential headers set, or nothing with a reason
    // when the address or the credential cannot be used.
    std::optional<HttpRequest> Prepare(const char* path, const QUrlQuery& query, QString& problem) const;

    // Runs the request and maps the answer: 2xx with a JSON object is
    // success; otherwise the status and the service's "error" text.
    ApiResult<QJsonObject> Run(const char* method, const char* path, const QUrlQuery& query = {},
                               const QByteArray& jsonBody = {}) const;
};

// A service could echo what it was sent: the credential never reaches a text.
std::string WithoutCredential(std::string text, const std::string& credential);

// The status and message for an exchange that did not succeed.
ApiResult<QJsonObject> FailureOf(const HttpResponse& response, const ServiceAddress& address);

} // namespace kivo::networking
