/*
 * Binds the shared range steps to repeats: the constructor picks the row for codes::kRepeat, and
 * the slots pass their arguments on unchanged to the base class, which opens the window, resolves
 * positions and sends events. An edit has to be opened before a change request, since Change works
 * on the event held by OpenOnExisting and sends nothing without one.
 */
#include "repeat_tool_controller.h"

#include "kivo_core/event_codes.h"

namespace kivo::qt {

RepeatToolController::RepeatToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                           EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, EditToolKindOf(codes::kRepeat), std::move(player), editController, parent)
{
}

void RepeatToolController::onRepeatButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats)
{
    OpenForNew(startBarsBeats, endBarsBeats);
}

void RepeatToolController::onRepeatEdit(cmn::KivoEvent* kivoEvent)
{
    OpenOnExisting(kivoEvent);
}

void RepeatToolController::onRepeatCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat,
                                                   int count)
{
    Create(startBar, startBeat, endBar, endBeat, count);
}

void RepeatToolController::onRepeatChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat,
                                                 int count)
{
    Change(startBar, startBeat, endBar, endBeat, count);
}

} // namespace kivo::qt
