#include "vamp_tool_controller.h"

#include "checked_connect.h"

#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"

namespace kivo::qt {

VampToolController::VampToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                       EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, "VampTool.qml", std::move(player), editController, codes::kVamp, parent)
{
}

void VampToolController::ConnectViewSignals()
{
    ConnectRangeView(SIGNAL(createVampRequest(QString, int, QString, int, int)),
                     SLOT(onVampCreationRequest(QString, int, QString, int, int)),
                     SIGNAL(changeVampRequest(QString, int, QString, int, int)),
                     SLOT(onVampChangeRequest(QString, int, QString, int, int)), SIGNAL(vampToolClosing()),
                     SLOT(onVampToolClosing()));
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
    Create(startBar, startBeat, endBar, endBeat, count);
}

void VampToolController::onVampChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat, int count)
{
    Change(startBar, startBeat, endBar, endBeat, count);
}

void VampToolController::onVampToolClosing()
{
    emit vampToolClosing();
}

cmn::KivoEvent VampToolController::MakeEvent(std::uint32_t start, std::uint32_t end, std::uint32_t eventId,
                                             int value) const
{
    return CL::Vamp(start, end, eventId, value);
}

void VampToolController::ShowValue(const cmn::KivoEvent& event)
{
    SetIntValue(event.int_value());
    // A count of 0 vamps until the user moves on.
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "value",
                           event.int_value() == 0 ? QStringLiteral("\u221E") : QString::number(event.int_value()));
}

void VampToolController::ChangeValue(const cmn::KivoEvent& event, int value)
{
    EditEventIntValue(event, value);
}

} // namespace kivo::qt
