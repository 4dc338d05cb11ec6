/*
 * Binds the shared range steps to transpositions: the constructor picks the row for
 * codes::kTranspose, and each slot forwards to the base class. New events go through Create, while
 * changes go to the event that onTransposeEdit left held.
 */
#include "transpose_tool_controller.h"

#include "kivo_core/event_codes.h"

namespace kivo::qt {

TransposeToolController::TransposeToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                                 EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, EditToolKindOf(codes::kTranspose), std::move(player), editController, parent)
{
}

void TransposeToolController::onTransposeButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats)
{
    OpenForNew(startBarsBeats, endBarsBeats);
}

void TransposeToolController::onTransposeEdit(cmn::KivoEvent* kivoEvent)
{
    OpenOnExisting(kivoEvent);
}

void TransposeToolController::onTransposeCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat,
                                                         int halfSteps)
{
    // The half steps travel as the range's value with their sign kept, so -2 reaches the row's
    // makeRange as -2.
    Create(startBar, startBeat, endBar, endBeat, halfSteps);
}

void TransposeToolController::onTransposeChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat,
                                                       int halfSteps)
{
    Change(startBar, startBeat, endBar, endBeat, halfSteps);
}

} // namespace kivo::qt
