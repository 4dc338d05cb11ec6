/*
 * Turns one call to the web service into a typed result. Run has Prepare check the address and
 * credential and build the request, hands it to HttpExchange and waits, then returns the parsed
 * JSON object or passes the response to FailureOf. FailureOf leaves the service's own text as it
 * came, so Run masks the credential in it before the message goes to the caller.
 */
#include "api_call.h"

#include "kivo_networking_http/protocol.h"
#include "kivo_networking_http/service_settings.h"

#include <QJsonDocument>

namespace kivo::networking {

namespace {

constexpr int kMaxMessageLength = 300;

// Compares bytes as unsigned, so UTF-8 bytes from 0x80 up pass; a signed char would make them
// negative and refuse them. Spaces and line breaks fall below 0x21, and a line break would
// otherwise end the header and begin another. Empty text passes.
bool IsHeaderSafe(const std::string& text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == 0x7F)
            return false;
    }
    return true;
}

// Redirects end here too, since the exchange does not follow them: a 302 becomes API_SERVER_ERROR
// just as a 500 does.
ApiStatus StatusOfHttp(int code)
{
    switch (code) {
    case 400: return API_BAD_REQUEST;
    case 401:
    case 403: return API_UNAUTHORIZED;
    case 404: return API_NOT_FOUND;
    case 409: return API_CONFLICT;
    default: return API_SERVER_ERROR;
    }
}

// Gives empty text when the body is not a JSON object or its "error" is missing or not a string;
// FailureOf then words its own message. Line breaks become single spaces before the cut, so the
// limit counts the tidied text.
std::string ServiceText(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    QString text = document.isObject() ? document.object().value("error").toString() : QString();
    text = text.simplified().left(kMaxMessageLength);
    return text.toStdString();
}

} // namespace

std::string WithoutCredential(std::string text, const std::string& credential)
{
    // An empty search text matches at every position, so the loop below would never end.
    if (credential.empty())
        return text;
    for (std::size_t at = text.find(credential); at != std::string::npos; at = text.find(credential, at))
        text.replace(at, credential.size(), "...");
    return text;
}

std::optional<HttpRequest> ApiCall::Prepare(const char* path, const QUrlQuery& query, QString& problem) const
{
    if (!address.Problem().isEmpty()) {
        problem = address.Problem();
        return std::nullopt;
    }
    if (!IsHeaderSafe(credential)) {
        problem = "The show's web credential is not valid.";
        return std::nullopt;
    }
    HttpRequest request;
    request.url = address.Resolve(path);
    request.url.setQuery(query);
    // A call without a credential sends no authorisation header at all, while the product type
    // goes out either way.
    if (!credential.empty())
        request.headers.append({protocol::kAuthorizationHeader,
                                QByteArray(protocol::kBearerPrefix) + QByteArray::fromStdString(credential)});
    request.headers.append({protocol::kProductTypeHeader, QByteArray::number(credentialType)});
    // With the default of 15000 ms a call fails after 15 seconds of silence, or after 30 seconds
    // in all even if data keeps arriving.
    request.inactivityTimeoutMs = ServiceSettings::TimeoutMs();
    request.totalTimeoutMs = 2 * ServiceSettings::TimeoutMs();
    return request;
}

ApiResult<QJsonObject> ApiCall::Run(const char* method, const char* path, const QUrlQuery& query,
                                    const QByteArray& jsonBody) const
{
    QString problem;
    std::optional<HttpRequest> request = Prepare(path, query, problem);
    if (!request)
        return {API_BAD_REQUEST, problem.toStdString()};
    request->method = method;
    if (!jsonBody.isEmpty()) {
        request->contentType = "application/json";
        request->body = jsonBody;
    }
    std::function<bool()> cancelled;
    // Only the pointer is copied, so the flag must outlive this call. Without a flag the function
    // stays empty and the exchange skips the test.
    if (cancel)
        cancelled = [flag = cancel] { return flag->load(); };
    const HttpResponse response = HttpExchange::Run(*request, {}, cancelled);
    // Answered only means that some HTTP status came back, a 404 included, so the range has to be
    // tested as well.
    if (response.outcome != HttpResponse::Outcome::Answered || response.httpStatus < 200 || response.httpStatus > 299) {
        const ApiResult<QJsonObject> failure = FailureOf(response, address);
        return {failure.GetStatus(), WithoutCredential(failure.GetDisplayMessage(), credential)};
    }
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    // An empty body, as with a 204, or a JSON array also ends here: callers rely on success
    // carrying an object.
    if (!document.isObject())
        return {API_BAD_RESPONSE, "The web service sent an answer that is not understood."};
    return {API_SUCCESS, {}, document.object()};
}

ApiResult<QJsonObject> FailureOf(const HttpResponse& response, const ServiceAddress& address)
{
    const std::string where = address.Display().toStdString();
    switch (response.outcome) {
    case HttpResponse::Outcome::TimedOut:
    case HttpResponse::Outcome::DeadlinePassed:
        return {API_NETWORK_ERROR, "The web service at " + where + " did not answer in time."};
    case HttpResponse::Outcome::TooLarge:
        return {API_BAD_RESPONSE, "The web service sent more data than expected."};
    case HttpResponse::Outcome::Aborted:
        return {API_NETWORK_ERROR, "The request was cancelled."};
    case HttpResponse::Outcome::NetworkError:
        return {API_NETWORK_ERROR,
                "Cannot reach the web service at " + where + ": " + response.errorText.toStdString() + "."};
    case HttpResponse::Outcome::Answered:
        break;
    }
    std::string text = ServiceText(response.body);
    if (text.empty())
        text = "The web service answered with HTTP status " + std::to_string(response.httpStatus) + ".";
    // Run never gets here with a 2xx, but a caller that accepts only 200 does: a 206 must not be
    // reported as a success, nor as a server error.
    if (response.httpStatus >= 200 && response.httpStatus < 300)
        return {API_BAD_RESPONSE, text};
    return {StatusOfHttp(response.httpStatus), text};
}

} // namespace kivo::networking
