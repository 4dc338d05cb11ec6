/*
 * Places a caesura glyph on the timeline. Creation, selection and event signals come from the base
 * class, with double click and drag connected as for a point item; only position and scale are
 * written here.
 */
#include "timeline_caesura_controller.h"

#include <QVariant>

namespace kivo::qt {

namespace {

const QUrl kCaesuraView("qrc:/qt/qml/com/velmoraworks/musical_ui/qml/timeline/TimeLineCaesura.qml");

} // namespace

TimeLineCaesuraController::TimeLineCaesuraController(const cmn::KivoEvent* event, bool editable,
                                                     int basePosition, QQmlEngine* engine,
                                                     QQuickItem* parentRow)
    : KivoEventController(event, editable, engine, kCaesuraView, parentRow)
{
    ConnectPointItemSignals();
    // Stays the same at any zoom; the scale is handed over separately by ApplyViewScale.
    WriteViewProperty("basePosition", basePosition);
}

TimeLineCaesuraController::~TimeLineCaesuraController() = default;

void TimeLineCaesuraController::ApplyViewScale(double scale)
{
    WriteViewProperty("viewScale", scale);
}

} // namespace kivo::qt
