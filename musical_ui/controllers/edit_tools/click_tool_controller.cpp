/*
 * Sets a click count over a range of bars and keeps the offered counts in step with the range.
 * Each refill reads the texts shown in the In and Out pickers, turns them into ticks and asks the
 * player which counts fit between them. The pickers must therefore be filled before
 * updateClicksModel runs, and a count can be selected only after it, because the refill puts the
 * choice back to the first entry. Requests resolve both ends, refuse an empty range, and then add
 * a new event or edit the held one.
 */
#include "click_tool_controller.h"

#include "bar_list_model.h"
#include "checked_connect.h"

#include "kivo_core/event_kinds.h"
#include "kivo_player_core/interface.h"

#include <algorithm>

namespace kivo::qt {

ClickToolController::ClickToolController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                         EditController* editController, QQuickItem* parent)
    : EditToolController(engine, EditToolKindOf(codes::kClick), editController, std::move(player), parent)
{
}

void ClickToolController::ConnectViewSignals()
{
    // The base connects the requests, the closing and the beat refills. Leaving this call out
    // would cut the window off from all of them.
    EditToolController::ConnectViewSignals();
    if (QObject* view = GetQmlObject())
        CheckedConnect(view, SIGNAL(updateAvailableClicks()), this, SLOT(updateClicksModel()));
}

std::optional<std::uint32_t> ClickToolController::ShownTick(const BarListModel& list, const char* barInput,
                                                          const char* beatInput) const
{
    QObject* bar = FindViewObject(barInput);
    QObject* beat = FindViewObject(beatInput);
    if (!bar || !beat)
        return std::nullopt;
    // Looks up the text the pickers show, not their row numbers. A text that is no number becomes
    // beat 0, and a position the list cannot resolve gives no tick and no error message, unlike
    // ResolveTick.
    const QVariant tick = list.getTime(bar->property("displayText").toString().toStdString(),
                                                beat->property("displayText").toString().toInt());
    if (!tick.isValid())
        return std::nullopt;
    return tick.value<quint32>();
}

std::vector<int> ClickToolController::AllowedValues() const
{
    const std::optional<std::uint32_t> start = ShownTick(*GetBarList(), "inBarInput", "inBeatInput");
    const std::optional<std::uint32_t> end = ShownTick(*GetOutBarList(), "outBarInput", "outBeatInput");
    if (!start || !end)
        return {};
    return player_->GetClickValues(*start, *end);
}

void ClickToolController::updateClicksModel()
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    QVariantList values;
    for (int value : AllowedValues())
        values.append(value);
    CheckedSetProperty(view, "clickCountModel", values);
    // The old index may not fit the new list, so the choice goes back to the first value. A caller
    // that wants another one sets it afterwards.
    CheckedSetProperty(view, "clickCountIndex", 0);
}

void ClickToolController::onClickButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats)
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    const TL::BarsBeats out = OutPosition(endBarsBeats.GetTick(), endBarsBeats);
    SetBarInputs(startBarsBeats, out);
    SetBeatInputs(startBarsBeats, out);
    updateClicksModel();
    CheckedSetProperty(view, "visible", true);
}

void ClickToolController::onClickEdit(cmn::KivoEvent* kivoEvent)
{
    QObject* view = GetQmlObject();
    if (!view || !kivoEvent)
        return;
    // Set before the pickers are filled: a change of theirs can run inBarBeatChanged_, which
    // writes a newly suggested id to eventId unless isEdit is true.
    CheckedSetProperty(view, "isEdit", true);
    const int count = kivoEvent->int_value();
    const TL::BarsBeats start = player_->GetBarBeatByTick(kivoEvent->start(), false, true);
    const TL::BarsBeats end =
        OutPosition(kivoEvent->end(), player_->GetBarBeatByTick(kivoEvent->end(), false, true));
    SetBarInputs(start, end);
    SetBeatInputs(start, end);
    updateClicksModel();
    const std::vector<int> values = AllowedValues();
    // Turns the event's count into its place in the list: with values 2, 4 and 8, a count of 4
    // selects index 1. A count that is not allowed for this range leaves the first entry selected.
    const auto found = std::find(values.begin(), values.end(), count);
    if (found != values.end())
        CheckedSetProperty(view, "clickCountIndex", static_cast<int>(found - values.begin()));
    CheckedSetProperty(view, "eventId", QString::number(kivoEvent->EventId()));
    CheckedSetProperty(view, "visible", true);
    SetHeldEvent(*kivoEvent);
}

void ClickToolController::onClickCreationRequest(QString startBar, int startBeat, QString endBar, int endBeat,
                                                 int count)
{
    QObject* view = GetQmlObject();
    const std::optional<std::uint32_t> start = ResolveTick(startBar, startBeat);
    // The Out position is resolved only once the In position is, so a request with two bad
    // positions reports one error instead of two.
    const std::optional<std::uint32_t> end = start ? ResolveOutTick(endBar, endBeat) : std::nullopt;
    // The range is tested with the raised start, the one that will be stored. With a first edit
    // tick of 480, an In of 0 and an Out of 480 look like a range but would end up empty, so they
    // are refused.
    if (!start || !end || !view || RefusedAsEmpty(RaisedToStartTick(*start), *end))
        return;
    const std::uint32_t id = view->property("eventId").toString().toUInt();
    AddEvent(CL::Click(RaisedToStartTick(*start), *end, id, count));
}

void ClickToolController::onClickChangeRequest(QString startBar, int startBeat, QString endBar, int endBeat,
                                               int count)
{
    const std::optional<std::uint32_t> start = ResolveTick(startBar, startBeat);
    const std::optional<std::uint32_t> end = start ? ResolveOutTick(endBar, endBeat) : std::nullopt;
    if (start && end && RefusedAsEmpty(RaisedToStartTick(*start), *end))
        return;
    if (start && end && GetHeldEvent()) {
        // Range and count go out as two separate edits, range first, and both are given the held
        // event as it was when the window opened.
        EditEventStartEndValues(*GetHeldEvent(), RaisedToStartTick(*start), *end);
        EditEventIntValue(*GetHeldEvent(), count);
    }
    emit valuesUpdated();
}

} // namespace kivo::qt
