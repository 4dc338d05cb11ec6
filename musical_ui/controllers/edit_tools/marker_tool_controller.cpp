/*
 * Drives the marker window: it opens at a chosen position or on an existing event, and turns what
 * the user confirms into a new event or a change of the held one. Both requests check the name
 * first, then resolve bar and beat to a tick, which is raised to the start tick before use. A
 * change works on the event that opening for edit put aside with SetHeldEvent, so that has to come
 * first.
 */
#include "marker_tool_controller.h"

#include "checked_connect.h"

#include "kivo_core/event_kinds.h"
#include "kivo_player_core/interface.h"

namespace kivo::qt {

MarkerToolController::MarkerToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                           EditController* editController, QQuickItem* parent)
    : EditToolController(engine, EditToolKindOf(codes::kMarker), editController, std::move(player), parent)
{
}

void MarkerToolController::onMarkerButtonClicked(TL::BarsBeats position)
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    SetBarInputs(position);
    SetBeatInputs(position);
    CheckedSetProperty(view, "visible", true);
}

void MarkerToolController::onMarkerEdit(cmn::KivoEvent* kivoEvent)
{
    QObject* view = GetQmlObject();
    if (!view || !kivoEvent)
        return;
    CheckedSetProperty(view, "isEdit", true);
    const TL::BarsBeats position = PositionAt(kivoEvent->start());
    SetBarInputs(position);
    SetBeatInputs(position);
    SetStrValue(kivoEvent->value());
    CheckedSetProperty(view, "eventId", QString::number(kivoEvent->EventId()));
    CheckedSetProperty(view, "visible", true);
    SetHeldEvent(*kivoEvent);
}

bool MarkerToolController::RefusedAsNameless(const QString& value) const
{
    // Trimming serves only this test: "  " is refused, while " Verse " is sent with its blanks.
    if (!value.trimmed().isEmpty())
        return false;
    Refuse(QStringLiteral("A marker needs a name."));
    return true;
}

void MarkerToolController::onMarkerCreationRequest(QString bar, int beat, QString value)
{
    if (RefusedAsNameless(value))
        return;
    const std::optional<std::uint32_t> tick = ResolveTick(bar, beat);
    QObject* view = GetQmlObject();
    if (!tick || !view)
        return;
    // The id comes back from the window's own property as text; text that is no number gives 0.
    const std::uint32_t id = view->property("eventId").toString().toUInt();
    AddEvent(CL::Marker(RaisedToStartTick(*tick), value.toStdString(), id));
}

void MarkerToolController::onMarkerChangeRequest(QString bar, int beat, QString value)
{
    if (RefusedAsNameless(value))
        return;
    const std::optional<std::uint32_t> tick = ResolveTick(bar, beat);
    if (tick && GetHeldEvent()) {
        const std::uint32_t at = RaisedToStartTick(*tick);
        // A marker is a point, so start and end get the same tick.
        EditEventStartEndValues(*GetHeldEvent(), at, at);
        EditEventStringValue(*GetHeldEvent(), value.toStdString());
    }
    emit valuesUpdated();
}

} // namespace kivo::qt
