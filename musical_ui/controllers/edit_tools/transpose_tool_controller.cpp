#include "transpose_tool_controller.h"

#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"

namespace kivo::qt {

TransposeToolController::TransposeToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                                 EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, "TransposeTool.qml", std::move(player), editController, codes::kTranspose, parent)
{
}

void TransposeToolController::ConnectViewSignals()
{
    ConnectRangeView(SIGNAL(createTransposeRequest(QString, int, QString, int, int)),
                     SLOT(onTransposeCreationRequest(QString, int, QString, int, int)),
                     SIGNAL(changeTransposeRequest(QString, int, QString, int, int)),
                     SLOT(onTransposeChangeRequest(QString, int, QString, int, int)), SIGNAL(transposeToolClosing()),
                     SLOT(onTransposeToolClosing()));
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
    Create(startBar, startBeat, endBar, endBeat, halfSteps);
}

void TransposeToolController::onTransposeChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat,
                                                       int halfSteps)
{
    Change(startBar, startBeat, endBar, endBeat, halfSteps);
}

void TransposeToolController::onTransposeToolClosing()
{
    emit transposeToolClosing();
}

cmn::KivoEvent TransposeToolController::MakeEvent(std::uint32_t start, std::uint32_t end, std::uint32_t eventId,
                                                  int value) const
{
    return CL::Transpose(start, end, eventId, value);
}

void TransposeToolController::ShowValue(const cmn::KivoEvent& event)
{
    SetIntValue(event.int_value());
}

void TransposeToolController::ChangeValue(const cmn::KivoEvent& event, int value)
{
    EditEventIntValue(event, value);
}

} // namespace kivo::qt
