/*
 * Declares the factory through which the shared application gets this product's player and mixer,
 * both returned as base types so that callers need not know the concrete classes.
 */
#pragma once

#include "player_factory.h"

namespace kivo::qt {

// This product's configuration.
class PelloraPlayerFactory : public kivo::PlayerFactory
{
public:
    PelloraPlayerFactory();

    std::unique_ptr<Interface> CreatePlayer(
        const QString& showFolder, std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override;
    std::unique_ptr<kivo::qt::MixerController> CreateMixerController(
        QObject* mixerView, QQmlEngine* engine, std::shared_ptr<Interface> player,
        std::shared_ptr<kivo::AppSettings> settings) override;
};

} // namespace kivo::qt
