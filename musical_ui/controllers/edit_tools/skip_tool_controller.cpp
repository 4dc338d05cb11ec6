/*
 * Binds the shared range steps to skips, using the row for codes::kSkip. The window has no value
 * to send, so its requests carry four QVariants and land in the base overloads that convert them.
 */
#include "skip_tool_controller.h"

#include "kivo_core/event_codes.h"

namespace kivo::qt {

SkipToolController::SkipToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                       EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, EditToolKindOf(codes::kSkip), std::move(player), editController, parent)
{
}

void SkipToolController::onSkipButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats)
{
    OpenForNew(startBarsBeats, endBarsBeats);
}

void SkipToolController::onSkipEdit(cmn::KivoEvent* kivoEvent)
{
    OpenOnExisting(kivoEvent);
}

void SkipToolController::onSkipCreationRequest(QVariant startBar, QVariant startBeat, QVariant endBar, QVariant endBeat)
{
    // Four arguments select the QVariant overload, which turns bars into text and beats into int;
    // a beat that cannot be converted becomes 0.
    Create(startBar, startBeat, endBar, endBeat);
}

void SkipToolController::onSkipChangeRequest(QVariant startBar, QVariant startBeat, QVariant endBar, QVariant endBeat)
{
    Change(startBar, startBeat, endBar, endBeat);
}

} // namespace kivo::qt
