/*
 * Formats the product's version, creates its data folder on demand and supplies the default for a
 * product without a mixer, a null controller that callers must expect. Both directory methods join
 * productKey to the user data base path, so productKey must be set before they are called.
 */
#include "player_factory.h"

#include "kivo_paths/user_data_paths.h"
#include "mixer_controller.h"

#include <QDir>

#include <filesystem>

namespace kivo {

PlayerFactory::~PlayerFactory() = default;

std::unique_ptr<kivo::qt::MixerController> PlayerFactory::CreateMixerController(
    QObject*, QQmlEngine*, std::shared_ptr<Interface> player, std::shared_ptr<kivo::AppSettings> settings)
{
    player.reset();
    settings.reset();
    return nullptr;
}

QString PlayerFactory::versionString() const
{
    return QStringLiteral("%1.%2.%3").arg(versionMajor).arg(versionMinor).arg(versionPatch);
}

QString PlayerFactory::buildString() const
{
    return buildStringValue;
}

QString PlayerFactory::dataDirectory() const
{
    const QString folder = QDir(kivo::paths::UserDataBasePath()).filePath(productKey);
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

std::string PlayerFactory::logDirectory() const
{
    const std::filesystem::path folder =
        std::filesystem::path(kivo::paths::UserDataBasePath().toStdString()) / productKey.toStdString();
    // A folder that exists already is no error; a failure to create it throws
    // std::filesystem::filesystem_error.
    std::filesystem::create_directories(folder);
    return folder.string();
}

} // namespace kivo
