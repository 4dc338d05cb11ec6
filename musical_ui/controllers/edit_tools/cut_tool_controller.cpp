/*
 * Passes each cut request straight on to RangeToolController: two slots open the window for a new
 * or an existing range, two submit the chosen bars and beats, and nothing is checked or converted
 * on the way.
 */
#include "cut_tool_controller.h"

#include "kivo_core/event_codes.h"

namespace kivo::qt {

CutToolController::CutToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                     EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, EditToolKindOf(codes::kCut), std::move(player), editController, parent)
{
}

void CutToolController::onCutButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats)
{
    OpenForNew(startBarsBeats, endBarsBeats);
}

void CutToolController::onCutEdit(cmn::KivoEvent* kivoEvent)
{
    OpenOnExisting(kivoEvent);
}

void CutToolController::onCutCreationRequest(QVariant startBar, QVariant startBeat, QVariant endBar, QVariant endBeat)
{
    Create(startBar, startBeat, endBar, endBeat);
}

void CutToolController::onCutChangeRequest(QVariant startBar, QVariant startBeat, QVariant endBar, QVariant endBeat)
{
    Change(startBar, startBeat, endBar, endBeat);
}

} // namespace kivo::qt
