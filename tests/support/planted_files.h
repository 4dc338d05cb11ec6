#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Things put in a file's place to stall or swamp its reader.
namespace test_support {

enum class Planted {
    NamedPipe,     // an open for reading waits for a writer
    LinkToDevZero, // reads without end
    Folder,
    Oversize,      // a sparse regular file of the given size
};

// Puts `kind` at `path` (which must not exist); false when it could not.
bool Plant(const QString& path, Planted kind, qint64 oversizeBytes = 0);

// Adds a "planted" column of Planted and one row per kind; the oversize file
// has `oversizeBytes`.
void AddPlantedRows(qint64 oversizeBytes);

} // namespace test_support

Q_DECLARE_METATYPE(test_support::Planted)
