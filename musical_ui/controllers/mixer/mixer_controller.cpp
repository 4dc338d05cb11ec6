/*
 * Wraps an existing mixer view and, unless a subclass overrides FollowSong, declines every song
 * change.
 */
#include "mixer_controller.h"

namespace kivo::qt {

MixerController::MixerController(QObject* mixerView, QQmlEngine* engine)
    : QmlController(mixerView, engine)
{
}

MixerController::~MixerController() = default;

bool MixerController::FollowSong(std::shared_ptr<kivo::AppSettings>)
{
    return false;
}

} // namespace kivo::qt
