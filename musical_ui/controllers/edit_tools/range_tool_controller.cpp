#include "range_tool_controller.h"

#include "bar_list_model.h"
#include "checked_connect.h"
#include "edit_controller.h"

#include "kivo_player_core/interface.h"

#include <QQmlEngine>

#include <algorithm>

namespace kivo::qt {

namespace {

constexpr const char* kViewModule = "qrc:/qt/qml/com/velmoraworks/musical_ui/qml/";

} // namespace

RangeToolController::RangeToolController(QQmlEngine* engine, const char* viewFile, std::shared_ptr<Interface> player,
                                         EditController* editController, char eventCode, QQuickItem* parent)
    : EditToolController(engine, ViewUrl(viewFile), editController, std::move(player), eventCode, parent)
{
    OfferSongEndAsOut();
}

QUrl RangeToolController::ViewUrl(const char* viewFile)
{
    return QUrl(QLatin1String(kViewModule) + QLatin1String(viewFile));
}

void RangeToolController::OpenForNew(const TL::BarsBeats& start, const TL::BarsBeats& end)
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    const TL::BarsBeats out = OutPosition(end.GetTick(), end);
    SetBarInputs(start, out);
    SetBeatInputs(start, out);
    CheckedSetProperty(view, "visible", true);
}

void RangeToolController::OpenOnExisting(const cmn::KivoEvent* event)
{
    QObject* view = GetQmlObject();
    if (!view || !event)
        return;
    CheckedSetProperty(view, "isEdit", true);
    const TL::BarsBeats start = player_->GetBarBeatByTick(event->start());
    const TL::BarsBeats end = OutPosition(event->end(), player_->GetBarBeatByTick(event->end()));
    SetBarInputs(start, end);
    SetBeatInputs(start, end);
    ShowValue(*event);
    CheckedSetProperty(view, "eventId", QString::number(event->EventId()));
    CheckedSetProperty(view, "visible", true);
    SetHeldEvent(*event);
}

std::optional<std::uint32_t> RangeToolController::ResolveTick(const BarListModel& list, const QString& bar, int beat)
{
    const QVariant tick = list.getTime(bar.toStdString(), beat);
    if (tick.isValid())
        return tick.value<quint32>();
    emit error("Bar " + bar.toStdString() + ", beat " + std::to_string(beat) +
                   " is not a position of this song. Nothing was changed.",
               EditController::kEditFailedTitle);
    return std::nullopt;
}

std::optional<RangeToolController::Range> RangeToolController::ResolveRange(const QString& startBar, int startBeat,
                                                                            const QString& endBar, int endBeat)
{
    const auto start = ResolveTick(*GetBarList(), startBar, startBeat);
    if (!start)
        return std::nullopt;
    const auto end = ResolveTick(*GetOutBarList(), endBar, endBeat);
    if (!end)
        return std::nullopt;
    // The lead-in beat may lie before the song's start.
    const Range range{std::max(*start, player_->GetCurrentStartTickIndex()), *end};
    if (RefusedAsEmpty(range.start, range.end))
        return std::nullopt;
    const QString conflict = Conflict(range.start, range.end);
    if (!conflict.isEmpty()) {
        Refuse(conflict);
        return std::nullopt;
    }
    return range;
}

void RangeToolController::Create(const QString& startBar, int startBeat, const QString& endBar, int endBeat, int value)
{
    QObject* view = GetQmlObject();
    const auto range = ResolveRange(startBar, startBeat, endBar, endBeat);
    if (!view || !range)
        return;
    const std::uint32_t eventId = view->property("eventId").toString().toUInt();
    AddEvent(MakeEvent(range->start, range->end, eventId, value));
}

void RangeToolController::Change(const QString& startBar, int startBeat, const QString& endBar, int endBeat, int value)
{
    const auto& held = GetHeldEvent();
    const auto range = ResolveRange(startBar, startBeat, endBar, endBeat);
    if (!held || !range)
        return;
    EditEventStartEndValues(*held, range->start, range->end);
    ChangeValue(*held, value);
    emit valuesUpdated();
}

void RangeToolController::ConnectRangeView(const char* createSignal, const char* createSlot, const char* changeSignal,
                                           const char* changeSlot, const char* closingSignal, const char* closingSlot)
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    CheckedConnect(view, changeSignal, this, changeSlot);
    CheckedConnect(view, createSignal, this, createSlot);
    if (QObject* panel = FindViewObject("barAndBeatPanel")) {
        CheckedConnect(panel, SIGNAL(inBeatInputUpdateRequest(QVariant)), this, SLOT(onInBeatInputUpdateRequest(QVariant)));
        CheckedConnect(panel, SIGNAL(outBeatInputUpdateRequest(QVariant)), this, SLOT(onOutBeatInputUpdateRequest(QVariant)));
    }
    CheckedConnect(view, closingSignal, this, closingSlot);
}

} // namespace kivo::qt
