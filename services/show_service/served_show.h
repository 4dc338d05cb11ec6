#pragma once

#include "kivo_core/change_log_fixes.h"
#include "kivo_core/file_version.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// One show the service holds, in its own folder:
//   service.json  {"name", "customer", "credential_sha256", "director_sha256"} (never served)
//   files/        the show files players download (relative names)
//   logs/         shared change logs "<base>-<major>.<minor>.logdata"
class ServedShow
{
public:
    struct File
    {
        QString name; // relative, '/'-separated
        qint64 size = 0;
        QByteArray sha256; // lower-case hexadecimal
    };

    struct Log
    {
        cmn::FileVersion version;
        QString name;
        QString path;
        qint64 size = 0;
        quint32 modified = 0; // seconds since 1970
    };

    // Throws std::runtime_error when service.json is missing or malformed.
    explicit ServedShow(const QString& folder);

    const QString& Id() const { return id_; }
    const QString& Name() const { return name_; }
    const QString& Customer() const { return customer_; }
    bool CredentialMatches(const QByteArray& credentialSha256) const;
    bool DirectorMatches(const QByteArray& token) const;

    std::vector<File> Files();
    // The absolute path of a listed show file, or nothing for an unsafe or missing name.
    std::optional<QString> FilePath(const QString& name) const;
    QString KeyDataPath() const;
    // The songs of the show file players get, read as the player reads it;
    // throws kivo::player::ShowFileError when it does not read.
    std::vector<CL::SongBounds> Songs() const;

    // One entry per version; of several files of a version the newest counts.
    // Only names as the player writes them count: a player looks its logs up
    // by that text.
    std::map<cmn::FileVersion, Log> Logs() const;
    std::optional<Log> FindLog(const cmn::FileVersion& version) const;
    std::optional<Log> LatestLog() const;
    QString LogFolder() const;

    static QByteArray Sha256Hex(const QByteArray& data);

private:
    QByteArray HashOf(const QString& path, qint64 size, const QDateTime& modified);

    QString folder_;
    QString id_;
    QString name_;
    QString customer_;
    QByteArray credentialSha256_;
    QByteArray directorSha256_;

    struct CachedHash
    {
        qint64 size = 0;
        QDateTime modified;
        QByteArray sha256;
    };
    std::map<QString, CachedHash> hashes_;
};
