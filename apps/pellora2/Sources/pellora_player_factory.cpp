#include "pellora_player_factory.h"

#include <stdexcept>

namespace kivo::qt {

PelloraPlayerFactory::PelloraPlayerFactory()
{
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
    const QString&, std::shared_ptr<kivo::PlayerOscCallback>)
{
    // The player core library is not linked into this build yet.
    throw std::logic_error("No player core is available in this build.");
}

} // namespace kivo::qt
