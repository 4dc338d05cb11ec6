/*
 * Binds the shared range steps to tempo scales and adds two checks. The percent is tested before
 * Create or Change is called, so a bad one is refused without positions being resolved. The
 * overlap check comes later, when the base class calls Conflict with the final ticks.
 */
#include "tempo_tool_controller.h"

#include "tempo_scale_overlap.h"

#include "kivo_core/event_codes.h"
#include "kivo_player_core/interface.h"

namespace kivo::qt {

namespace {

// Both limits are allowed: 50 and 200 pass, 49 and 201 are refused. As factors they are 0.5 and
// 2.0.
constexpr int kLowestPercent = 50;
constexpr int kHighestPercent = 200;

} // namespace

TempoToolController::TempoToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                         EditController* editController, QQuickItem* parent)
    : RangeToolController(engine, EditToolKindOf(codes::kTempoScale), std::move(player), editController, parent)
{
}

void TempoToolController::onTempoButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats)
{
    OpenForNew(startBarsBeats, endBarsBeats);
}

void TempoToolController::onTempoEdit(cmn::KivoEvent* kivoEvent)
{
    OpenOnExisting(kivoEvent);
}

bool TempoToolController::RefusedOutOfRange(int percent) const
{
    if (percent >= kLowestPercent && percent <= kHighestPercent)
        return false;
    Refuse(QStringLiteral("The percent change must be from %1 to %2.").arg(kLowestPercent).arg(kHighestPercent));
    return true;
}

void TempoToolController::onTempoCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat,
                                                 int percent)
{
    if (!RefusedOutOfRange(percent))
        Create(startBar, startBeat, endBar, endBeat, percent);
}

void TempoToolController::onTempoChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat,
                                               int percent)
{
    if (!RefusedOutOfRange(percent))
        Change(startBar, startBeat, endBar, endBeat, percent);
}

// An empty result lets the range through; other text is shown to the user as the reason for
// refusal. The held event's id goes along so the check can know which scale is being changed.
QString TempoToolController::Conflict(std::uint32_t start, std::uint32_t end) const
{
    const auto& held = GetHeldEvent();
    return TempoScaleOverlap(*player_, *GetOutBarList(), start, end,
                             held ? std::optional<std::uint32_t>(held->EventId()) : std::nullopt);
}

} // namespace kivo::qt
