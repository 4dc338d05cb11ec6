/*
 * Writes the bytes through QSaveFile into a temporary file that takes the target's place at
 * commit, so a throw before that leaves the old file as it was.
 */
#include "atomic_file.h"

#include "kivo_security/security_error.h"

#include <QSaveFile>
#include <QString>

namespace kivo_sec {

void WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, bool ownerOnly)
{
    const QString name = QString::fromStdString(path.string());
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        throw SecurityError("Cannot write '" + path.filename().string() + "': " + file.errorString().toStdString());
    // Done before the first byte is written, so the content does not lie in a file with wider
    // permissions meanwhile.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw SecurityError("Cannot restrict the permissions of '" + path.filename().string() + "'.");
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())
        || !file.commit())
        throw SecurityError("Cannot write '" + path.filename().string() + "': " + file.errorString().toStdString());
}

} // namespace kivo_sec
