#pragma once

#include "served_show.h"

#include <QString>

#include <memory>
#include <vector>

// The shows under the service's root folder: every subfolder that holds a
// service.json.
class ShowCatalog
{
public:
    // Throws std::runtime_error when the root cannot be read or a show's
    // service.json is malformed.
    explicit ShowCatalog(const QString& root);

    std::size_t Size() const { return shows_.size(); }
    // The show whose credential this is, or null.
    ServedShow* FindByCredential(const QByteArray& credential) const;
    ServedShow* FindById(const QString& id) const;

private:
    std::vector<std::unique_ptr<ServedShow>> shows_;
};
