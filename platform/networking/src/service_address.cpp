/*
 * Decides which service addresses may be used and builds request URLs from them. The constructor
 * keeps the parsed URL even when a check fails, so Problem() must be read before anything is
 * resolved. Resolve serves the program's own paths, while ResolveLink holds links from the service
 * to the base's scheme, host and port.
 */
#include "service_address.h"

#include "kivo_networking_http/service_settings.h"

#include <QHostAddress>

namespace kivo::networking {

namespace {

bool IsLoopback(const QString& host)
{
    if (host.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

ServiceAddress::ServiceAddress(const std::string& baseUrl)
{
    const std::string text = baseUrl.empty() ? ServiceSettings::BaseUrl() : baseUrl;
    base_ = QUrl(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = base_.scheme().toLower();
    if (!base_.isValid() || base_.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        problem_ = "The web service address \"" + QString::fromStdString(text).left(200)
            + "\" is not an http or https address.";
        return;
    }
    if (!base_.userInfo().isEmpty() || base_.hasQuery() || base_.hasFragment()) {
        problem_ = "The web service address must not hold a user name, a query or a fragment.";
        return;
    }
    if (scheme == "http" && !IsLoopback(base_.host())) {
        problem_ = "The web service at " + base_.host()
            + " must be reached through https: plain http is used only on this computer.";
        return;
    }
    QString path = base_.path();
    if (!path.endsWith('/'))
        base_.setPath(path + '/');
}

QString ServiceAddress::Display() const
{
    return base_.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QUrl ServiceAddress::Resolve(const char* relativePath) const
{
    return base_.resolved(QUrl(QString::fromLatin1(relativePath)));
}

std::optional<QUrl> ServiceAddress::ResolveLink(const std::string& link) const
{
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    if (!url.isValid() || link.empty())
        return std::nullopt;
    // The comparison needs the resolved URL: a link like "//other/x" has no scheme of its own, yet
    // names another host.
    const QUrl resolved = base_.resolved(url);
    if (resolved.scheme().compare(base_.scheme(), Qt::CaseInsensitive) != 0
        || resolved.host().compare(base_.host(), Qt::CaseInsensitive) != 0
        || resolved.port(-1) != base_.port(-1) || !resolved.userInfo().isEmpty())
        return std::nullopt;
    return resolved;
}

} // namespace kivo::networking
