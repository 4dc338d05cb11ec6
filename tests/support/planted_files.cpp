/*
 * Creates one of the planted things with the call that suits its kind, and fills a Qt Test table
 * whose rows can be handed to Plant.
 */
#include "planted_files.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace test_support {

bool Plant(const QString& path, Planted kind, qint64 oversizeBytes)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Planted::NamedPipe:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Planted::LinkToDevZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Planted::Folder:
        return QDir().mkdir(path);
    case Planted::Oversize: {
        QFile file(path);
        // Opening creates the file, and resize sets its length without writing the contents, so a
        // large size costs little where the file system keeps files sparse.
        return file.open(QIODevice::WriteOnly) && file.resize(oversizeBytes);
    }
    }
    return false;
}

void AddPlantedRows(qint64 oversizeBytes)
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("named pipe") << Planted::NamedPipe << qint64(0);
    QTest::newRow("link to /dev/zero") << Planted::LinkToDevZero << qint64(0);
    QTest::newRow("folder") << Planted::Folder << qint64(0);
    QTest::newRow("oversize") << Planted::Oversize << oversizeBytes;
}

} // namespace test_support
