/*
 * Moves settings between the user's file and a private temporary copy on which QSettings works.
 * The constructor reads the file into the copy; Write() merges outside edits into the copy, syncs
 * the store and then replaces the file with the copy's bytes. known_ holds the bytes last
 * exchanged with the file and so tells an outside edit from the class's own write.
 */
#include "settings_file.h"

#include "kit/regular_file.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace kivo {

namespace {

const QString kCopyName = QStringLiteral("settings.ini");

bool WriteAll(QFileDevice& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size();
}

// Where a save goes: the file's own place, whatever is there (the new file
// takes its name, as a rename does), or the regular file a link there
// names. A link to anything else (a device, a pipe, nothing) is not written
// through: the save would replace what it names.
bool SavePlace(const QString& path, QString& place)
{
    QFileInfo file(path);
    place = path;
    if (!file.isSymLink())
        return true;
    // Links are followed one at a time, at most 32 deep, so a circle of links ends; what is still
    // a link then fails the S_ISREG test, because lstat() does not follow it.
    for (int depth = 0; file.isSymLink() && depth < 32; ++depth)
        file.setFile(file.symLinkTarget());
    place = file.filePath();
    struct stat status{};
    return ::lstat(QFile::encodeName(place).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

SettingsFile::SettingsFile(const QString& path, qint64 maxBytes)
    : path_(path)
    , maxBytes_(maxBytes)
{
    bool readable = true;
    try {
        // A missing file does not throw: known_ is then empty and the store still gets a copy
        // folder, so the first Write() can create the file.
        ReadFile(known_);
    } catch (const kit::FileReadError& failure) {
        readable = false;
        qWarning().noquote() << QStringLiteral("The settings file %1 is not read: %2; it is left as it is.")
                                    .arg(path, QString::fromStdString(failure.what()));
    }
    if (readable) {
        copyFolder_ = std::make_unique<QTemporaryDir>();
        // The end of this block closes the copy before QSettings opens it.
        QFile copy(CopyPath());
        if (!copyFolder_->isValid() || !copy.open(QIODevice::WriteOnly) || !WriteAll(copy, known_)) {
            qWarning().noquote() << "The settings file" << path
                                 << "could not be copied to a private folder; it is not read.";
            copyFolder_.reset();
        }
    }
    // Without a file name the store is in memory only.
    store_ = std::make_unique<QSettings>(copyFolder_ ? CopyPath() : QString(), QSettings::IniFormat);
}

SettingsFile::~SettingsFile() = default;

QString SettingsFile::CopyPath() const
{
    return copyFolder_->filePath(kCopyName);
}

bool SettingsFile::ReadFile(QByteArray& content) const
{
    try {
        content = QByteArray::fromStdString(
            kit::ReadRegularFile(std::filesystem::u8path(path_.toStdString()), static_cast<std::uint64_t>(maxBytes_)));
        return true;
    } catch (const kit::FileReadError& failure) {
        // Only absence is a normal answer; other failures go on to the caller, which logs them.
        if (failure.kind() != kit::FileReadError::Kind::Missing)
            throw;
        content.clear();
        return false;
    }
}

void SettingsFile::TakeInChanges()
{
    QByteArray now;
    try {
        // A deleted file, or one equal to known_, holds nothing to merge, so the copy stays as it
        // is.
        if (!ReadFile(now) || now == known_)
            return;
    } catch (const kit::FileReadError& failure) {
        qWarning().noquote() << QStringLiteral("The settings file %1 is not read: %2; what changed in it is not taken in.")
                                    .arg(path_, QString::fromStdString(failure.what()));
        return;
    }
    QSaveFile copy(CopyPath());
    if (!copy.open(QIODevice::WriteOnly) || !WriteAll(copy, now) || !copy.commit())
        qWarning().noquote() << "The changes to the settings file" << path_ << "could not be taken in.";
}

bool SettingsFile::Write()
{
    if (!copyFolder_)
        return true;
    // Must precede sync(), which rereads the changed copy and lays the store's unsaved changes
    // over it: with B=2 added by hand and A=1 set here, both are saved.
    TakeInChanges();
    store_->sync();
    QFile copy(CopyPath());
    QByteArray content;
    const bool copied = store_->status() == QSettings::NoError && copy.open(QIODevice::ReadOnly);
    if (copied)
        content = copy.readAll();
    QString place;
    if (!SavePlace(path_, place)) {
        qWarning().noquote() << QStringLiteral("The settings file %1 links to %2, which is not a regular file; it "
                                               "is not written.")
                                    .arg(path_, place);
        return false;
    }
    QSaveFile file(place);
    // Each step runs only if the one before succeeded; the old file stays in place until commit()
    // replaces it.
    const bool written = copied && file.open(QIODevice::WriteOnly) && WriteAll(file, content) && file.commit();
    if (!written) {
        qWarning().noquote() << "The settings file" << path_ << "could not be written:" << file.errorString();
        return false;
    }
    // Set only after a successful commit; otherwise the next TakeInChanges() would take this write
    // for an outside edit.
    known_ = content;
    return true;
}

} // namespace kivo
