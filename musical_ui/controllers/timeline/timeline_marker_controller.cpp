/*
 * Drives one QML label item by writing its properties. Text and base position are written once in
 * the constructor, while label visibility, lane and scale each have a setter of their own, so a
 * zoom rewrites just the scale.
 */
#include "timeline_marker_controller.h"

#include <QVariant>

namespace kivo::qt {

namespace {

const QUrl kMarkerView("qrc:/qt/qml/com/velmoraworks/musical_ui/qml/timeline/TimeLineMarker.qml");

} // namespace

TimeLineMarkerController::TimeLineMarkerController(const cmn::KivoEvent* event, bool editable,
                                                   const QString& labelText, int basePosition,
                                                   QQmlEngine* engine, QQuickItem* parentRow)
    : KivoEventController(event, editable, engine, kMarkerView, parentRow)
{
    WriteViewProperty("labelText", labelText);
    WriteViewProperty("basePosition", basePosition);
    // Connected after the first writes, so these connections see nothing of them.
    ConnectPointItemSignals();
}

TimeLineMarkerController::~TimeLineMarkerController() = default;

void TimeLineMarkerController::SetLabelVisible(bool visible)
{
    WriteViewProperty("visibleLabel", visible);
}

void TimeLineMarkerController::SetLane(int lane)
{
    WriteViewProperty("lane", lane);
}

void TimeLineMarkerController::ApplyViewScale(double scale)
{
    WriteViewProperty("viewScale", scale);
}

} // namespace kivo::qt
