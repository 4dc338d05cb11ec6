/*
 * Makes files and folders inside a temporary directory and returns their local URLs.
 */
#include "temporary_folder.h"

#include <QDir>
#include <QFile>

QUrl TemporaryFolder::makeFile(const QString& name)
{
    QFile file(localPath(name));
    if (!dir_.isValid() || !file.open(QIODevice::WriteOnly))
        return {};
    // Opening for writing has already created the file; nothing is written to it.
    file.close();
    return QUrl::fromLocalFile(file.fileName());
}

QUrl TemporaryFolder::makeFolder(const QString& name)
{
    if (!dir_.isValid() || !QDir().mkpath(localPath(name)))
        return {};
    return QUrl::fromLocalFile(localPath(name));
}

QString TemporaryFolder::localPath(const QString& name) const
{
    return dir_.filePath(name);
}
