/*
 * Keeps the table of installed shows, stored as one JSON file in the user-data folder, and
 * remembers which show is current. The constructor reads the table through Load; InstallShow,
 * RemoveShow and SetCurrentShowId then change only the copy in memory, and Save writes it back.
 * GetCurrentShowFolder and GetKeyDataFilePath resolve the current show's relative folder against
 * the data folder and throw when the table has no current show.
 */
#include "kivo_core/current_show.h"

#include "kit/regular_file.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

#include <utility>

namespace kivo {

namespace {

namespace fs = std::filesystem;

// A table of some shows takes a few KB.
constexpr std::uint64_t kMaxTableBytes = 4 * 1024 * 1024;

QString PathText(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// A missing key or a value that is not a string gives an empty text, so callers decide which
// fields are required.
std::string TextOf(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString().toStdString();
}

} // namespace

CurrentShow::CurrentShow(fs::path userDataFolder) : dataFolder_(std::move(userDataFolder))
{
    Load();
}

fs::path CurrentShow::GetTablePath() const
{
    return dataFolder_ / kTableFileName;
}

// Judges the text alone, without looking at the disk: "shows/a" passes, while an empty text,
// "/shows" and "a/../b" are refused.
bool CurrentShow::IsSafeRelativeFolder(const std::string& folder)
{
    // A backslash separates folders on Windows but is an ordinary character elsewhere; refusing it
    // gives a folder the same meaning on both.
    if (folder.empty() || folder.find('\0') != std::string::npos || folder.find('\\') != std::string::npos)
        return false;
    const fs::path path(folder);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return false;
    for (const fs::path& part : path) {
        if (part == "..")
            return false;
    }
    return true;
}

void CurrentShow::Load()
{
    const fs::path table = GetTablePath();
    const std::string name = table.string();
    std::string bytes;
    try {
        bytes = kit::ReadRegularFile(table, kMaxTableBytes);
    } catch (const kit::FileReadError& failure) {
        // No table yet means no shows are installed, so a missing file leaves the object empty;
        // other read failures are errors.
        if (failure.kind() == kit::FileReadError::Kind::Missing)
            return;
        throw CurrentShowError("The show table \"" + name + "\" cannot be read: " + failure.what());
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw CurrentShowError("The show table \"" + name + "\" is damaged: " +
                               parseError.errorString().toStdString() + ".");
    const QJsonObject root = document.object();
    // A missing or non-numeric format reads as 0 and is refused like an unknown one.
    const int format = root.value(QLatin1String("format")).toInt(0);
    if (format < 1 || format > kFormat)
        throw CurrentShowError("The show table \"" + name + "\" has format " + std::to_string(format) +
                               ", which this version of the application cannot read.");

    // Filled apart from shows_ so that a damaged entry throws before any member is changed.
    std::map<std::string, ShowInfo> shows;
    for (const QJsonValue& value : root.value(QLatin1String("shows")).toArray()) {
        const QJsonObject object = value.toObject();
        ShowInfo show;
        show.id = TextOf(object, "id");
        show.showName = TextOf(object, "showName");
        show.customerName = TextOf(object, "customer");
        show.credential = TextOf(object, "credential");
        show.folder = TextOf(object, "folder");
        if (show.id.empty())
            throw CurrentShowError("The show table \"" + name + "\" is damaged: a show has no id.");
        if (!IsSafeRelativeFolder(show.folder))
            throw CurrentShowError("The show table \"" + name + "\" is damaged: the folder of show \"" + show.id +
                                   "\" is not a folder inside the user-data folder.");
        // If an id occurs twice, the later entry wins.
        shows[show.id] = show;
    }
    shows_ = std::move(shows);
    currentId_ = TextOf(root, "current");
}

bool CurrentShow::HasCurrentShow() const
{
    // The current id may name a show that is not in the table, because neither Load nor
    // SetCurrentShowId checks it.
    return !currentId_.empty() && shows_.count(currentId_) != 0;
}

ShowInfo CurrentShow::GetCurrentShowInfo() const
{
    const auto found = shows_.find(currentId_);
    if (found == shows_.end())
        throw CurrentShowError("No show is installed as the current show in \"" + GetTablePath().string() + "\".");
    return found->second;
}

fs::path CurrentShow::GetCurrentShowFolder() const
{
    // A relative data folder is resolved against the working directory of the process at the time
    // of the call.
    return fs::absolute(dataFolder_ / GetShowFolder(GetCurrentShowInfo())).lexically_normal();
}

fs::path CurrentShow::GetKeyDataFilePath() const
{
    return GetCurrentShowFolder() / kKeyDataFileName;
}

fs::path CurrentShow::GetShowFolder(const ShowInfo& show)
{
    return fs::path(show.folder);
}

// Applies the same two rules as Load, so that Load does not refuse a show that was installed here.
// A show with a known id is replaced.
void CurrentShow::InstallShow(const ShowInfo& show)
{
    if (show.id.empty())
        throw CurrentShowError("A show needs an id to be installed.");
    if (!IsSafeRelativeFolder(show.folder))
        throw CurrentShowError("The folder \"" + show.folder + "\" of show \"" + show.id +
                               "\" is not a folder inside the user-data folder.");
    shows_[show.id] = show;
}

void CurrentShow::RemoveShow(const std::string& id)
{
    shows_.erase(id);
    // Otherwise the current id would name a show that is gone.
    if (currentId_ == id)
        currentId_.clear();
}

void CurrentShow::SetCurrentShowId(const std::string& id)
{
    currentId_ = id;
}

void CurrentShow::Save() const
{
    QJsonArray shows;
    for (const auto& [id, show] : shows_) {
        QJsonObject object;
        object.insert("id", QString::fromStdString(show.id));
        object.insert("showName", QString::fromStdString(show.showName));
        object.insert("customer", QString::fromStdString(show.customerName));
        object.insert("credential", QString::fromStdString(show.credential));
        object.insert("folder", QString::fromStdString(show.folder));
        shows.append(object);
    }
    QJsonObject root;
    root.insert("format", kFormat);
    root.insert("current", QString::fromStdString(currentId_));
    root.insert("shows", shows);

    std::error_code error;
    fs::create_directories(dataFolder_, error);
    const fs::path table = GetTablePath();
    QSaveFile output(PathText(table));
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // QSaveFile writes to a temporary file and replaces the table on commit, so a failure before
    // that leaves the old table intact. The permissions come before the commit, so the new table,
    // which holds the credential fields, takes its place with them already set.
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() ||
        !output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !output.commit())
        throw CurrentShowError("The show table \"" + table.string() + "\" cannot be written: " +
                               output.errorString().toStdString());
}

} // namespace kivo
