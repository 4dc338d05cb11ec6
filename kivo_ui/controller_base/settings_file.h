#pragma once

#include <QString>

#include <memory>

class QSettings;
class QTemporaryDir;

namespace kivo {

// An INI settings file that is never opened by its name for reading: its
// bytes are read through the regular-file reader (no wait on a named pipe,
// regular files only, at most a cap) into a private copy, which QSettings
// parses and writes in its own INI format; Write() then puts the copy in the
// file's place atomically. As QSettings does, a save takes in what was
// changed in the file by hand meanwhile; a file swapped for a pipe, a device
// or one past the cap after it was read is replaced, never read.
class SettingsFile
{
public:
    // A missing file starts the store empty. One that cannot be read (past
    // maxBytes, not a regular file, unreadable) is logged and left as it
    // was: the store starts empty and keeps what changes in memory only.
    SettingsFile(const QString& path, qint64 maxBytes);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    QSettings& Store() const { return *store_; }
    // Puts what the store holds in the file's place; false (and logged)
    // when it could not. True without writing for a store in memory only.
    bool Write();

private:
    QString CopyPath() const;
    // The file's content, read as at the start; false when it is missing
    // or not to be read.
    bool ReadFile(QByteArray& content) const;
    // The file's content as changed meanwhile, into the copy, for the store
    // to take in at its next sync.
    void TakeInChanges();

    QString path_;
    qint64 maxBytes_;
    // What the file held when last read or written.
    QByteArray known_;
    // None when the file is not to be written.
    std::unique_ptr<QTemporaryDir> copyFolder_;
    std::unique_ptr<QSettings> store_;
};

} // namespace kivo
