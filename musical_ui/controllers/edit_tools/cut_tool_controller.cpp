#include "cut_tool_controller.h"

#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"

namespace kivo::qt {

CutToolController::CutToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                     EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, "CutTool.qml", std::move(player), editController, codes::kCut, parent)
{
}

void CutToolController::ConnectViewSignals()
{
    ConnectRangeView(SIGNAL(createCutRequest(QVariant, QVariant, QVariant, QVariant)),
                     SLOT(onCutCreationRequest(QVariant, QVariant, QVariant, QVariant)),
                     SIGNAL(changeCutRequest(QVariant, QVariant, QVariant, QVariant)),
                     SLOT(onCutChangeRequest(QVariant, QVariant, QVariant, QVariant)), SIGNAL(cutToolClosing()),
                     SLOT(onCutToolClosing()));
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
    Create(startBar.toString(), startBeat.toInt(), endBar.toString(), endBeat.toInt(), 0);
}

void CutToolController::onCutChangeRequest(QVariant startBar, QVariant startBeat, QVariant endBar, QVariant endBeat)
{
    Change(startBar.toString(), startBeat.toInt(), endBar.toString(), endBeat.toInt(), 0);
}

void CutToolController::onCutToolClosing()
{
    emit cutToolClosing();
}

cmn::KivoEvent CutToolController::MakeEvent(std::uint32_t start, std::uint32_t end, std::uint32_t eventId,
                                            int value) const
{
    return CL::Cut(start, end, eventId, value);
}

} // namespace kivo::qt
