/*
 * Gives access to one show's folder: its identity, the hashes of its two secrets, the files
 * players download and its change logs. The constructor reads service.json once, while files and
 * logs are looked up on disk at each call, so changes to them show without a restart. FindLog and
 * LatestLog both draw on Logs, which settles what counts as a log. File hashes are cached in
 * hashes_, which is why Files is not const.
 */
#include "served_show.h"

#include "kivo_core/current_show.h"
#include "kivo_networking_http/file_name_rules.h"
#include "kivo_player_core/show_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace {

// Gives the value in lower case, or nothing unless it is 64 hexadecimal digits. fromHex skips
// characters it does not know, so only the round trip back to the same text shows that each one
// counted.
QByteArray Lower64Hex(const QJsonObject& object, const char* key)
{
    const QByteArray value = object.value(key).toString().toLatin1().toLower();
    if (value.size() != 64 || QByteArray::fromHex(value).toHex() != value)
        return {};
    return value;
}

// Goes through all bytes instead of stopping at the first difference, so the time taken does not
// tell how much of a hash matched. Two empty hashes do not match.
bool SameHash(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

// The id is the folder's own name, so /srv/shows/gala gets the id gala. A path with a trailing
// slash would give an empty id.
ServedShow::ServedShow(const QString& folder)
    : folder_(QDir(folder).absolutePath())
    , id_(QFileInfo(folder).fileName())
{
    QFile file(QDir(folder_).filePath("service.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.fileName().toStdString());
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject object = document.object();
    name_ = object.value("name").toString();
    customer_ = object.value("customer").toString();
    credentialSha256_ = Lower64Hex(object, "credential_sha256");
    directorSha256_ = Lower64Hex(object, "director_sha256");
    // Unreadable JSON gives an empty object, so the reads above may run before this test. The name
    // and customer may be missing and stay empty, but without both hashes no credential or
    // director could ever match.
    if (!document.isObject() || credentialSha256_.isEmpty() || directorSha256_.isEmpty())
        throw std::runtime_error(file.fileName().toStdString()
                                 + " needs \"credential_sha256\" and \"director_sha256\" (64 hexadecimal digits each)");
}

bool ServedShow::CredentialMatches(const QByteArray& credentialSha256) const
{
    return SameHash(credentialSha256, credentialSha256_);
}

// Takes the plain token and hashes it here, unlike CredentialMatches, whose caller passes a
// finished hash and so hashes once for a search over many shows.
bool ServedShow::DirectorMatches(const QByteArray& token) const
{
    return !token.isEmpty() && SameHash(Sha256Hex(token), directorSha256_);
}

std::vector<ServedShow::File> ServedShow::Files()
{
    std::vector<File> files;
    const QDir root(QDir(folder_).filePath("files"));
    QDirIterator it(root.path(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = root.relativeFilePath(info.filePath());
        // Logs are offered from the logs folder instead, and a name that fails this rule would be
        // refused by ShowService::ShowFile anyway.
        if (name.endsWith(".logdata") || !kivo::networking::IsSafeShowFileName(name.toStdString()))
            continue;
        // A file that cannot be read has no hash and drops out of the list.
        const QByteArray hash = HashOf(info.filePath(), info.size(), info.lastModified());
        if (!hash.isEmpty())
            files.push_back({name, info.size(), hash});
    }
    // The directory iterator promises no order, so sorting keeps the list the same from call to
    // call.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });
    return files;
}

std::optional<QString> ServedShow::FilePath(const QString& name) const
{
    // Matches the exclusion in Files, so a log lying in the files folder is neither listed nor
    // served from there.
    if (name.endsWith(".logdata"))
        return std::nullopt;
    const auto path = kivo::networking::ResolveInsideFolder(QDir(folder_).filePath("files").toStdString(),
                                                            name.toStdString());
    if (!path || !QFileInfo(QString::fromStdString(path->string())).isFile())
        return std::nullopt;
    return QString::fromStdString(path->string());
}

QString ServedShow::KeyDataPath() const
{
    return QDir(QDir(folder_).filePath("files")).filePath(kivo::CurrentShow::kKeyDataFileName);
}

// Read again at each call, so an exchanged show file counts from the next upload check on.
std::vector<CL::SongBounds> ServedShow::Songs() const
{
    const QString path = QDir(QDir(folder_).filePath("files")).filePath(kivo::player::ShowFile::fileName);
    std::vector<CL::SongBounds> songs;
    for (const auto& song : kivo::player::ShowFile::Read(path.toStdString()).songs)
        songs.push_back({song.number, song.length});
    return songs;
}

std::map<cmn::FileVersion, ServedShow::Log> ServedShow::Logs() const
{
    std::map<cmn::FileVersion, Log> logs;
    const QDir dir(LogFolder());
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        const std::string name = info.fileName().toStdString();
        const auto version = cmn::FileVersion::FromFileName(name);
        if (!version || !kivo::networking::IsCanonicalChangelogFileName(name))
            continue;
        // A time before 1970 is raised to 0, as a negative number would wrap round to a huge one
        // in the unsigned cast.
        const auto modified = static_cast<quint32>(std::max<qint64>(0, info.lastModified().toSecsSinceEpoch()));
        auto found = logs.find(*version);
        // Only a strictly newer file replaces an entry. With equal times the first in name order
        // stays, so repeated calls agree.
        if (found == logs.end() || found->second.modified < modified)
            logs[*version] = {*version, info.fileName(), info.filePath(), info.size(), modified};
    }
    return logs;
}

std::optional<ServedShow::Log> ServedShow::FindLog(const cmn::FileVersion& version) const
{
    const auto logs = Logs();
    const auto found = logs.find(version);
    if (found == logs.end())
        return std::nullopt;
    return found->second;
}

std::optional<ServedShow::Log> ServedShow::LatestLog() const
{
    const auto logs = Logs();
    if (logs.empty())
        return std::nullopt;
    // The map is sorted by version, so its last entry is the highest version and not the file
    // written last.
    return logs.rbegin()->second;
}

QString ServedShow::LogFolder() const
{
    return QDir(folder_).filePath("logs");
}

QByteArray ServedShow::Sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray ServedShow::HashOf(const QString& path, qint64 size, const QDateTime& modified)
{
    // The first call for a path creates an empty entry. An empty sha256 marks it as unfilled, and
    // a failed read below leaves the entry as it was, so the next call tries again.
    CachedHash& cached = hashes_[path];
    if (!cached.sha256.isEmpty() && cached.size == size && cached.modified == modified)
        return cached.sha256;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    cached = {size, modified, hash.result().toHex()};
    return cached.sha256;
}
