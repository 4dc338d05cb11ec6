/*
 * Carries out the steps shared by tools that work on a start and an end. Opening fills both pairs
 * of pickers, and for an existing event also its value, and holds that event. A request passes
 * through ResolveRange, which yields ticks only if both positions exist and the range is neither
 * empty nor in conflict; after that Create builds an event with the row's makeRange, or Change
 * edits the held one. Subclasses step in through ShowValue and Conflict.
 */
#include "range_tool_controller.h"

#include "bar_list_model.h"
#include "checked_connect.h"
#include "edit_controller.h"

#include "kivo_player_core/interface.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace kivo::qt {

namespace {

// Runs while the base constructor's arguments are evaluated, so a throw comes before any part of
// the controller is built. With both parts missing, only the range event is named.
const EditToolKind& CheckedRange(const EditToolKind& kind)
{
    const char* missing = !kind.makeRange ? "range event" : !kind.outPickers ? "Out pickers" : nullptr;
    if (missing)
        throw std::invalid_argument("The range tool of code " + std::to_string(static_cast<int>(kind.code))
                                    + " has no " + missing + ".");
    return kind;
}

} // namespace

RangeToolController::RangeToolController(QQmlEngine* engine, const EditToolKind& kind,
                                         std::shared_ptr<Interface> player, EditController* editController,
                                         QQuickItem* parent)
    : EditToolController(engine, CheckedRange(kind), editController, std::move(player), parent)
{
}

void RangeToolController::ShowValue(const cmn::KivoEvent& event)
{
    switch (Kind().value) {
    case RangeValue::None:
        break;
    case RangeValue::Count:
        SetIntValue(event.int_value());
        break;
    case RangeValue::Percent:
        // Rounded: a factor such as 1.05 is a little below 105 % as a float.
        SetIntValue(static_cast<std::int32_t>(std::lround(double(event.float_value()) * 100.0)));
        break;
    }
}

// Counterpart of ShowValue: the same kind decides which field is written, so the two switches have
// to stay in step.
void RangeToolController::ChangeValue(const cmn::KivoEvent& event, int value)
{
    switch (Kind().value) {
    case RangeValue::None:
        break;
    case RangeValue::Count:
        EditEventIntValue(event, value);
        break;
    case RangeValue::Percent:
        // Dividing by 100.0 keeps the fraction: 105 becomes 1.05, where integer division would
        // give 1.
        EditEventFloatValue(event, static_cast<float>(value / 100.0));
        break;
    }
}

void RangeToolController::OpenForNew(const TL::BarsBeats& start, const TL::BarsBeats& end)
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    // The end passes through OutPosition here and in OpenOnExisting, so the Out pickers are filled
    // the same way for new and existing ranges.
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
    const TL::BarsBeats start = PositionAt(event->start());
    const TL::BarsBeats end = OutPosition(event->end(), PositionAt(event->end()));
    SetBarInputs(start, end);
    SetBeatInputs(start, end);
    ShowValue(*event);
    CheckedSetProperty(view, "eventId", QString::number(event->EventId()));
    CheckedSetProperty(view, "visible", true);
    // Change reads this held event later; without it a change request sends nothing.
    SetHeldEvent(*event);
}

// An invalid QVariant from the list marks a bar and beat it does not know. The tick itself cannot
// signal that, since 0 is a possible value.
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
    // Start and end are looked up in different lists, the end in the one behind the Out pickers. A
    // bad start returns at once, so the user gets one message, not two.
    const auto start = ResolveTick(*GetBarList(), startBar, startBeat);
    if (!start)
        return std::nullopt;
    const auto end = ResolveTick(*GetOutBarList(), endBar, endBeat);
    if (!end)
        return std::nullopt;
    // The lead-in beat may lie before the song's start.
    const Range range{RaisedToStartTick(*start), *end};
    // Tested after the start was raised, because raising can use up the range: with a start tick
    // of 960, a choice of 480 to 960 becomes 960 to 960.
    if (RefusedAsEmpty(range.start, range.end))
        return std::nullopt;
    // Asked last, so an override of Conflict sees the final ticks of a range that passed the empty
    // check.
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
    AddEvent(Kind().makeRange(range->start, range->end, eventId, value));
}

void RangeToolController::Change(const QString& startBar, int startBeat, const QString& endBar, int endBeat, int value)
{
    const auto& held = GetHeldEvent();
    const auto range = ResolveRange(startBar, startBeat, endBar, endBeat);
    if (!held || !range)
        return;
    // The range goes first and the value second; valuesUpdated follows once both edits have been
    // sent.
    EditEventStartEndValues(*held, range->start, range->end);
    ChangeValue(*held, value);
    emit valuesUpdated();
}

void RangeToolController::Create(const QVariant& startBar, const QVariant& startBeat, const QVariant& endBar,
                                 const QVariant& endBeat)
{
    // The 0 only fills the value parameter. On the change path, ChangeValue ignores it when the
    // row's value kind is None.
    Create(startBar.toString(), startBeat.toInt(), endBar.toString(), endBeat.toInt(), 0);
}

void RangeToolController::Change(const QVariant& startBar, const QVariant& startBeat, const QVariant& endBar,
                                 const QVariant& endBeat)
{
    Change(startBar.toString(), startBeat.toInt(), endBar.toString(), endBeat.toInt(), 0);
}

} // namespace kivo::qt
