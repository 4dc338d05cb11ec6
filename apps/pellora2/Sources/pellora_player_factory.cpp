/*
 * Describes this product to the shared application and creates its player and mixer controller.
 */
#include "pellora_player_factory.h"

#include "mixer_controller_pl.h"

#include "kivo_player_core/pellora2_interface.h"

namespace kivo::qt {

PelloraPlayerFactory::PelloraPlayerFactory()
{
    // These inherited fields are filled at construction, so they are set before either Create
    // method can be called.
    productName = QStringLiteral("Pel|lora");
    productKey = QStringLiteral("pellora");
    productType = 2;
    versionMajor = 2;
    versionMinor = 5;
    versionPatch = 1;
    buildStringValue = QStringLiteral(KIVO_BUILD_STRING);
    aboutLogoSource = QStringLiteral("qrc:/images/pl_app_logo_long.png");
    cornerLogoSource = QStringLiteral("qrc:/images/pellora");
    showAlbumArtImage = true;
    showAudioManager = false;
    showFade = false;
    showScore = true;
    showMixer = true;
    showAudioFadeRegion = false;
    oscEnable = false;
    showRehearsalNotice = true;
    showPerformanceEssentials = false;
    audibleClick = true;
}

std::unique_ptr<Interface> PelloraPlayerFactory::CreatePlayer(
    const QString& showFolder, std::shared_ptr<kivo::PlayerOscCallback> oscCallback)
{
    // The data folder is asked for at each call, so a player gets the folder valid when it is
    // created.
    const std::string dataFolder = dataDirectory().toStdString();
    return std::make_unique<kivo::Pellora2Interface>(showFolder.toStdString(), dataFolder, std::move(oscCallback));
}

std::unique_ptr<kivo::qt::MixerController> PelloraPlayerFactory::CreateMixerController(
    QObject* mixerView, QQmlEngine* engine, std::shared_ptr<Interface> player,
    std::shared_ptr<kivo::AppSettings> settings)
{
    // The player is passed on as a plain Interface and MixerControllerPL casts it itself; a player
    // of the wrong kind gives an idle controller, not a null result.
    return std::make_unique<MixerControllerPL>(mixerView, engine, std::move(player), std::move(settings));
}

} // namespace kivo::qt
