#pragma once

#include "qml_controller.h"

namespace kivo::qt {

// Base of the product's mixer controller: wraps the main view's mixer view
// for the current song.
class MixerController : public QmlController
{
    Q_OBJECT

public:
    MixerController(QObject* mixerView, QQmlEngine* engine);
    ~MixerController() override;
};

} // namespace kivo::qt
