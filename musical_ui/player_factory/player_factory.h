#pragma once

#include "kivo_player_core/interface.h"
#include "kivo_player_core/player_osc_callback.h"

#include <QString>

#include <memory>
#include <string>

class QObject;
class QQmlEngine;

namespace kivo {
class AppSettings;
} // namespace kivo

namespace kivo::qt {
class MixerController;
} // namespace kivo::qt

namespace kivo {

// The compiled-in description of the product: names, version, logos, feature
// flags and the factories of its player core and mixer controller.
class PlayerFactory
{
public:
    virtual std::unique_ptr<Interface> CreatePlayer(
        const QString& showFolder, std::shared_ptr<kivo::PlayerOscCallback> oscCallback) = 0;
    virtual ~PlayerFactory();
    virtual std::unique_ptr<kivo::qt::MixerController> CreateMixerController(
        QObject* mixerView, QQmlEngine* engine, std::shared_ptr<Interface> player,
        std::shared_ptr<kivo::AppSettings> settings);

    QString versionString() const;
    QString buildString() const;
    QString dataDirectory() const;
    std::string logDirectory() const;

    PlayerFactory(const PlayerFactory&) = delete;
    PlayerFactory& operator=(const PlayerFactory&) = delete;

    QString productName;
    QString productKey;
    int productType = 0;
    int versionMajor = 0;
    int versionMinor = 0;
    int versionPatch = 0;
    // The build identifier; read through buildString(), which may not share its name.
    QString buildStringValue;
    QString aboutLogoSource;
    QString cornerLogoSource;
    bool showAlbumArtImage = false;
    bool showAudioManager = false;
    bool showFade = false;
    bool showScore = false;
    bool showMixer = false;
    bool showAudioFadeRegion = true;
    bool oscEnable = true;
    bool showRehearsalNotice = false;
    bool showPerformanceEssentials = false;
    bool audibleClick = false;

protected:
    PlayerFactory() = default;
};

} // namespace kivo
