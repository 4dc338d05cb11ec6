#include "local_files.h"

#include "kivo_networking_http/file_name_rules.h"
#include "kivo_core/change_log_file.h"
#include "kivo_core/errors.h"

#include <QCryptographicHash>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace kivo::networking {

std::optional<cmn::FileVersion> NewestLocalChangelog(const std::string& showFolder)
{
    // As at start: a log that does not read is skipped, so that one planted
    // file cannot hold back every later version. A log of a format too new to
    // read is a real newer version all the same.
    for (const std::filesystem::path& log : CL::ChangeLogFile::ListNewestFirst(std::filesystem::u8path(showFolder))) {
        try {
            CL::ChangeLogFile::Read(log);
        } catch (const CL::ChangeLogFileError&) {
            continue;
        } catch (const CL::ChangeLogVersionError&) {
        }
        return CL::ChangeLogFile::VersionFromFileName(log.filename().string());
    }
    return std::nullopt;
}

std::string VersionOutOfReach(const std::string& showFolder, const cmn::FileVersion& served)
{
    // Only the last major version is held back: a player that missed some
    // shares must still catch up, and below it a later share can still go on.
    if (served.major < kLastMajorVersion)
        return {};
    const std::optional<cmn::FileVersion> newest = NewestLocalChangelog(showFolder);
    if (newest && served.major <= newest->major + 1)
        return {};
    return "The web service offers the event log version " + served.GetAsString()
        + ", the last major version, more than one major version past this show's newest, "
        + (newest ? newest->GetAsString() : std::string("none")) + "; it is not installed.";
}

bool LocalFileMatches(const std::string& showFolder, const DownloadPlanItem& item)
{
    const auto path = ResolveInsideFolder(showFolder, item.fileName);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error))
        return false;
    if (std::filesystem::file_size(*path, error) != item.size || error)
        return false;
    return Sha256OfFile(path->string()) == item.sha256;
}

std::string Sha256OfFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex().toStdString();
}

} // namespace kivo::networking
