/*
 * Drives one QML glyph item by writing its properties: the constructor connects the item's signals
 * and sets position and OSC state, and later calls rewrite just the image path or the scale.
 */
#include "timeline_glyph_controller.h"

#include <QVariant>

namespace kivo::qt {

namespace {

const QUrl kGlyphView("qrc:/qt/qml/com/velmoraworks/musical_ui/qml/timeline/TimeLineGlyph.qml");

} // namespace

TimeLineGlyphController::TimeLineGlyphController(const cmn::KivoEvent* event, bool editable, int basePosition,
                                                 QQmlEngine* engine, QQuickItem* parentRow,
                                                 const QString& glyphPath, bool oscEnabled)
    : KivoEventController(event, editable, engine, kGlyphView, parentRow)
{
    ConnectPointItemSignals();
    WriteViewProperty("basePosition", basePosition);
    WriteViewProperty("enableOsc", oscEnabled);
    // An empty path is never written here, as that would overwrite whatever image the view starts
    // with.
    if (!glyphPath.isEmpty())
        SetGlyphPath(glyphPath);
}

TimeLineGlyphController::~TimeLineGlyphController() = default;

void TimeLineGlyphController::SetGlyphPath(const QString& glyphPath)
{
    WriteViewProperty("glyphPath", glyphPath);
}

void TimeLineGlyphController::ApplyViewScale(double scale)
{
    WriteViewProperty("viewScale", scale);
}

} // namespace kivo::qt
