#pragma once

#include "kivo_event_controller.h"

#include <QString>

namespace kivo::qt {

// A text label of the timeline: a marker, or a key, tempo or meter change
// (those without an event). A hidden label shows a small diamond instead.
class TimeLineMarkerController : public KivoEventController
{
    Q_OBJECT

public:
    // Position in base pixels.
    TimeLineMarkerController(const cmn::KivoEvent* event, bool editable, const QString& labelText,
                             int basePosition, QQmlEngine* engine, QQuickItem* parentRow);
    ~TimeLineMarkerController() override;

    void SetLabelVisible(bool visible);
    // 0 on the row, 1 in the lane just below it.
    void SetLane(int lane);
    void ApplyViewScale(double scale);
};

} // namespace kivo::qt
