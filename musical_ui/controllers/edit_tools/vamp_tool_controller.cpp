/*
 * Binds the shared range steps to vamps, using the row for codes::kVamp, and replaces how an
 * existing count is shown. OpenOnExisting calls the override after the pickers are filled and
 * before the window becomes visible.
 */
#include "vamp_tool_controller.h"

#include "checked_connect.h"

#include "kivo_core/event_codes.h"

namespace kivo::qt {

VampToolController::VampToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                       EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, EditToolKindOf(codes::kVamp), std::move(player), editController, parent)
{
}

void VampToolController::onVampButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats)
{
    OpenForNew(startBarsBeats, endBarsBeats);
}

void VampToolController::onVampEdit(cmn::KivoEvent* kivoEvent)
{
    OpenOnExisting(kivoEvent);
}

void VampToolController::onVampCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat, int count)
{
    // Count arrives as a number, with 0 for an endless vamp; the infinity sign is used for display
    // only.
    Create(startBar, startBeat, endBar, endBeat, count);
}

void VampToolController::onVampChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat, int count)
{
    Change(startBar, startBeat, endBar, endBeat, count);
}

void VampToolController::ShowValue(const cmn::KivoEvent& event)
{
    // The base version runs first, so the text set below is what "value" ends up with: 4 shows as
    // "4", 0 as the infinity sign.
    RangeToolController::ShowValue(event);
    // A count of 0 vamps until the user moves on.
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "value",
                           event.int_value() == 0 ? QStringLiteral("\u221E") : QString::number(event.int_value()));
}

} // namespace kivo::qt
