#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

// A real folder for the file and folder choosers to pick from; removed with
// the object.
class TemporaryFolder : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Creates an empty file or a folder under the temporary folder and
    // returns its URL; an empty URL when it could not be made.
    Q_INVOKABLE QUrl makeFile(const QString& name);
    Q_INVOKABLE QUrl makeFolder(const QString& name);
    Q_INVOKABLE QString localPath(const QString& name) const;

private:
    QTemporaryDir dir_;
};
