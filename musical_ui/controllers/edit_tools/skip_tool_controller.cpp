#include "skip_tool_controller.h"

#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"

namespace kivo::qt {

SkipToolController::SkipToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                       EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, "SkipTool.qml", std::move(player), editController, codes::kSkip, parent)
{
}

void SkipToolController::ConnectViewSignals()
{
    ConnectRangeView(SIGNAL(createSkipRequest(QVariant, QVariant, QVariant, QVariant)),
                     SLOT(onSkipCreationRequest(QVariant, QVariant, QVariant, QVariant)),
                     SIGNAL(changeSkipRequest(QVariant, QVariant, QVariant, QVariant)),
                     SLOT(onSkipChangeRequest(QVariant, QVariant, QVariant, QVariant)), SIGNAL(skipToolClosing()),
                     SLOT(onSkipToolClosing()));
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
    Create(startBar.toString(), startBeat.toInt(), endBar.toString(), endBeat.toInt(), 0);
}

void SkipToolController::onSkipChangeRequest(QVariant startBar, QVariant startBeat, QVariant endBar, QVariant endBeat)
{
    Change(startBar.toString(), startBeat.toInt(), endBar.toString(), endBeat.toInt(), 0);
}

void SkipToolController::onSkipToolClosing()
{
    emit skipToolClosing();
}

cmn::KivoEvent SkipToolController::MakeEvent(std::uint32_t start, std::uint32_t end, std::uint32_t eventId,
                                             int value) const
{
    return CL::Fermata(start, end, eventId, value);
}

} // namespace kivo::qt
