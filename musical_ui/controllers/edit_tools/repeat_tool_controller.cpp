#include "repeat_tool_controller.h"

#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"

namespace kivo::qt {

RepeatToolController::RepeatToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                           EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, "RepeatTool.qml", std::move(player), editController, codes::kRepeat, parent)
{
}

void RepeatToolController::ConnectViewSignals()
{
    ConnectRangeView(SIGNAL(createRepeatRequest(QString, int, QString, int, int)),
                     SLOT(onRepeatCreationRequest(QString, int, QString, int, int)),
                     SIGNAL(changeRepeatRequest(QString, int, QString, int, int)),
                     SLOT(onRepeatChangeRequest(QString, int, QString, int, int)), SIGNAL(repeatToolClosing()),
                     SLOT(onRepeatToolClosing()));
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

void RepeatToolController::onRepeatToolClosing()
{
    emit repeatToolClosing();
}

cmn::KivoEvent RepeatToolController::MakeEvent(std::uint32_t start, std::uint32_t end, std::uint32_t eventId,
                                               int value) const
{
    return CL::Repeat(start, end, eventId, value);
}

void RepeatToolController::ShowValue(const cmn::KivoEvent& event)
{
    SetIntValue(event.int_value());
}

void RepeatToolController::ChangeValue(const cmn::KivoEvent& event, int value)
{
    EditEventIntValue(event, value);
}

} // namespace kivo::qt
