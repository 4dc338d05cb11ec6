#include "mixer_controller.h"

namespace kivo::qt {

MixerController::MixerController(QObject* mixerView, QQmlEngine* engine)
    : QmlController(mixerView, engine)
{
}

MixerController::~MixerController() = default;

} // namespace kivo::qt
