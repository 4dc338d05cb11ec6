#pragma once

#include "kivo_event_controller.h"

namespace kivo::qt {

// The caesura glyph of the timeline's edits row.
class TimeLineCaesuraController : public KivoEventController
{
    Q_OBJECT

public:
    // Position in base pixels.
    TimeLineCaesuraController(const cmn::KivoEvent* event, bool editable, int basePosition,
                              QQmlEngine* engine, QQuickItem* parentRow);
    ~TimeLineCaesuraController() override;

    void ApplyViewScale(double scale);
};

} // namespace kivo::qt
