#include "local_files.h"

#include "kivo_networking_http/file_name_rules.h"

#include <QCryptographicHash>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace kivo::networking {

std::optional<cmn::FileVersion> NewestLocalChangelog(const std::string& showFolder)
{
    std::optional<cmn::FileVersion> newest;
    std::error_code error;
    for (std::filesystem::directory_iterator it(showFolder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        const auto version = cmn::FileVersion::FromFileName(it->path().filename().string());
        if (version && (!newest || *newest < *version))
            newest = version;
    }
    return newest;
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
