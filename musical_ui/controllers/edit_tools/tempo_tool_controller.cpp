#include "tempo_tool_controller.h"

#include "kivo_core/event_codes.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/song_log.h"
#include "kivo_player_core/interface.h"

#include <cmath>

namespace kivo::qt {

TempoToolController::TempoToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                         EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, "TempoTool.qml", std::move(player), editController, codes::kTempoScale, parent)
{
}

void TempoToolController::ConnectViewSignals()
{
    ConnectRangeView(SIGNAL(createTempoRequest(QString, int, QString, int, int)),
                     SLOT(onTempoCreationRequest(QString, int, QString, int, int)),
                     SIGNAL(changeTempoRequest(QString, int, QString, int, int)),
                     SLOT(onTempoChangeRequest(QString, int, QString, int, int)), SIGNAL(tempoToolClosing()),
                     SLOT(onTempoToolClosing()));
}

void TempoToolController::onTempoButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats)
{
    OpenForNew(startBarsBeats, endBarsBeats);
}

void TempoToolController::onTempoEdit(cmn::KivoEvent* kivoEvent)
{
    OpenOnExisting(kivoEvent);
}

void TempoToolController::onTempoCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat,
                                                 int percent)
{
    Create(startBar, startBeat, endBar, endBeat, percent);
}

void TempoToolController::onTempoChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat,
                                               int percent)
{
    Change(startBar, startBeat, endBar, endBeat, percent);
}

void TempoToolController::onTempoToolClosing()
{
    emit tempoToolClosing();
}

cmn::KivoEvent TempoToolController::MakeEvent(std::uint32_t start, std::uint32_t end, std::uint32_t eventId,
                                              int value) const
{
    return CL::TempoScale(start, end, eventId, value / 100.0);
}

void TempoToolController::ShowValue(const cmn::KivoEvent& event)
{
    // Rounded: a factor such as 1.05 is a little below 105 % as a float.
    SetIntValue(static_cast<std::int32_t>(std::lround(double(event.float_value()) * 100.0)));
}

QString TempoToolController::Conflict(std::uint32_t start, std::uint32_t end) const
{
    const auto& held = GetHeldEvent();
    const CL::SongLog log = player_->GetSongLog();
    for (const cmn::KivoEvent* other : log.GetTempoScales()) {
        if (held && other->EventId() == held->EventId())
            continue;
        if (start < other->end() && other->start() < end)
            return QStringLiteral("Overlaps the tempo scale %1 to %2; scales cannot overlap.")
                .arg(QString::fromStdString(player_->GetBarString(other->start())), OutText(other->end()));
    }
    return {};
}

void TempoToolController::ChangeValue(const cmn::KivoEvent& event, int value)
{
    EditEventFloatValue(event, static_cast<float>(value / 100.0));
}

} // namespace kivo::qt
