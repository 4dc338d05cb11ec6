#pragma once

#include "qml_controller.h"

#include <memory>

namespace kivo {
class AppSettings;
} // namespace kivo

namespace kivo::qt {

// Base of the product's mixer controller: wraps the main view's mixer view
// for the current song.
class MixerController : public QmlController
{
    Q_OBJECT

public:
    MixerController(QObject* mixerView, QQmlEngine* engine);
    ~MixerController() override;

    // The player moved to another song of the same show: the mixer shows
    // that song's tracks, keeping the view's delegates where it can, with the
    // settings as they are now. False when it cannot: a new mixer is made.
    virtual bool FollowSong(std::shared_ptr<kivo::AppSettings> settings);
};

} // namespace kivo::qt
