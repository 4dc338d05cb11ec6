/*
 * Loads a ServedShow for each subfolder with a service.json and finds it again by credential or
 * folder name. The set is fixed at construction, so a show added later needs a restart. The
 * finders return null when nothing matches; otherwise the catalog still owns the show, so the
 * pointer is good only while the catalog lives.
 */
#include "show_catalog.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

ShowCatalog::ShowCatalog(const QString& root)
{
    const QDir dir(root);
    if (!dir.exists())
        throw std::runtime_error("the folder " + root.toStdString() + " does not exist");
    for (const QFileInfo& info : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFileInfo::exists(QDir(info.filePath()).filePath("service.json")))
            shows_.push_back(std::make_unique<ServedShow>(info.filePath()));
    }
}

ServedShow* ShowCatalog::FindByCredential(const QByteArray& credential) const
{
    if (credential.isEmpty())
        return nullptr;
    const QByteArray hash = ServedShow::Sha256Hex(credential);
    for (const auto& show : shows_)
        if (show->CredentialMatches(hash))
            return show.get();
    return nullptr;
}

ServedShow* ShowCatalog::FindById(const QString& id) const
{
    for (const auto& show : shows_)
        if (show->Id() == id)
            return show.get();
    return nullptr;
}
