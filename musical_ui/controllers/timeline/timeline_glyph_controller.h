#pragma once

#include "kivo_event_controller.h"

#include <QString>

namespace kivo::qt {

// The glyph of an OSC cue in the timeline's effects row, dimmed while OSC
// is switched off.
class TimeLineGlyphController : public KivoEventController
{
    Q_OBJECT

public:
    // Position in base pixels; an empty glyph path keeps the view's own image.
    TimeLineGlyphController(const cmn::KivoEvent* event, bool editable, int basePosition, QQmlEngine* engine,
                            QQuickItem* parentRow, const QString& glyphPath, bool oscEnabled);
    ~TimeLineGlyphController() override;

    void SetGlyphPath(const QString& glyphPath);
    void ApplyViewScale(double scale);
};

} // namespace kivo::qt
