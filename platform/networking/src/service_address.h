#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <string>

namespace kivo::networking {

// The service's base address with its checks: http only for loopback hosts,
// https (with Qt's default certificate checks) for every other host.
class ServiceAddress
{
public:
    // An empty text means the configured address.
    explicit ServiceAddress(const std::string& baseUrl);

    // Empty when the address is acceptable, else a text for the user.
    const QString& Problem() const { return problem_; }
    // For texts: no user information, no query.
    QString Display() const;

    QUrl Resolve(const char* relativePath) const;
    // A link from the service: relative to the base, or absolute on the same
    // scheme, host and port. Nothing for any other link.
    std::optional<QUrl> ResolveLink(const std::string& link) const;

private:
    QUrl base_;
    QString problem_;
};

} // namespace kivo::networking
