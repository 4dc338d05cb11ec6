/*
 * Translates between the bars and beats of a tool window and ticks, and passes finished events to
 * the edit controller. The constructor builds the bar list from the current song. Opening a tool
 * fills the pickers through SetBarInputs and SetBeatInputs, and later picker changes come back
 * through inBarBeatChanged_, which refreshes the suggested id and the in shift. On a request a
 * tool resolves its ticks first and then calls AddEvent or one of the edit methods, which all run
 * through Forward. The window's isEdit property is shared state: while it is true, the event id is
 * left alone.
 */
#include "edit_tool_controller.h"

#include "bar_list_model.h"
#include "checked_connect.h"
#include "edit_controller.h"
#include "out_positions.h"

#include "kivo_core/editor.h"
#include "kivo_player_core/interface.h"

#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

namespace kivo::qt {

namespace {

// Runs while the arguments for the QmlController base are evaluated, so a bad row throws before
// the base makes a window. A check in the constructor's body would come too late for that.
const QUrl& Checked(const QUrl& url, const EditToolKind& kind)
{
    CheckEditToolKind(kind);
    return url;
}

} // namespace

EditToolController::EditToolController(QQmlEngine* engine, const EditToolKind& kind, EditController* editController,
                                       std::shared_ptr<Interface> player, QQuickItem* parent)
    : EditToolController(engine, EditToolViewUrl(kind), kind, editController, std::move(player), parent)
{
}

EditToolController::EditToolController(QQmlEngine* engine, const QUrl& url, const EditToolKind& kind,
                                       EditController* editController, std::shared_ptr<Interface> player,
                                       QQuickItem* parent)
    : QmlController(engine, Checked(url, kind), parent, true)
    , player_(std::move(player))
    , editController_(editController)
    , kind_(kind)
{
    // The bars are read once, for the song that is current now, and barList_ is not set again
    // later. player_ must already be in place, since FirstEditTick asks it too.
    const auto sequence = player_->GetBarsBeats(player_->GetCurrentSongNumber(), false);
    barList_ = new BarListModel(this, &sequence, FirstEditTick());

    // Only slots of this class can be connected here. While a base constructor runs, the object
    // does not yet have the tool class's meta-object or overrides, so the tool's own slots are
    // left to ConnectViewSignals, to be called after construction.
    if (QObject* view = GetQmlObject()) {
        CheckedConnect(view, SIGNAL(inBarChanged()), this, SLOT(inBarBeatChanged_()));
        CheckedConnect(view, SIGNAL(inBeatChanged()), this, SLOT(inBarBeatChanged_()));
    }
    if (kind_.outPickers)
        OfferSongEndAsOut();
}

void EditToolController::ConnectViewSignals()
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    // Signal and slot names come from the tool's row as text and are matched at run time, so the
    // compiler does not notice when a slot is renamed without its row.
    for (const ToolRequest request : {ToolRequest::Change, ToolRequest::Create}) {
        CheckedConnect(view, EditToolViewSignal(kind_, request).constData(), this,
                       EditToolSlot(kind_, request).constData());
    }
    if (QObject* panel = FindViewObject("barAndBeatPanel")) {
        CheckedConnect(panel, SIGNAL(inBeatInputUpdateRequest(QVariant)), this,
                       SLOT(onInBeatInputUpdateRequest(QVariant)));
        if (kind_.outPickers)
            CheckedConnect(panel, SIGNAL(outBeatInputUpdateRequest(QVariant)), this,
                           SLOT(onOutBeatInputUpdateRequest(QVariant)));
    }
    CheckedConnect(view, EditToolViewSignal(kind_, ToolRequest::Closing).constData(), this,
                   EditToolSlot(kind_, ToolRequest::Closing).constData());
}

EditToolController::~EditToolController() = default;

QObject* EditToolController::FindViewObject(const char* objectName) const
{
    QObject* view = GetQmlObject();
    if (!view)
        return nullptr;
    if (view->objectName() == QLatin1String(objectName))
        return view;
    if (auto* found = view->findChild<QObject*>(QLatin1String(objectName)))
        return found;
    // A window's items hang under its content item.
    if (auto* window = qobject_cast<QQuickWindow*>(view))
        return window->contentItem()->findChild<QObject*>(QLatin1String(objectName));
    return nullptr;
}

void EditToolController::SetViewProperty(const char* objectName, const char* property,
                                         const QVariant& value) const
{
    // A name the window lacks is skipped without a message. This lets one-position tools use the
    // same fill methods as range tools even if their window has no Out pickers.
    if (QObject* object = FindViewObject(objectName))
        CheckedSetProperty(object, property, value);
}

QVariant EditToolController::BeatList(const BarListModel& list, int row)
{
    QVariantList numbers;
    // The beats are handed out as int, the same type PositionIn wraps when it searches such a
    // list.
    for (quint32 beat : list.getBeats(row).value<QList<quint32>>())
        numbers.append(static_cast<int>(beat));
    return numbers;
}

void EditToolController::OfferSongEndAsOut()
{
    // Made at most once, so pickers that already hold the list keep a valid model. Until then
    // GetOutBarList falls back to the In list.
    if (!outBarList_)
        outBarList_ = NewOutBarList(*player_, FirstEditTick(), this);
}

TL::BarsBeats EditToolController::OutPosition(std::uint32_t endTick, const TL::BarsBeats& position) const
{
    const BarListModel& list = *GetOutBarList();
    // An empty end bar means the list does not offer the song's end, so the position is kept.
    // Otherwise, with an end tick of 7680, a range ending at 7680 or later shows as beat 1 of the
    // end bar, while one ending at 7679 keeps its position.
    if (list.EndBar().empty() || endTick < list.EndTick())
        return position;
    return TL::BarsBeats(list.EndTick(), list.EndBar(), 1);
}

QString EditToolController::OutText(std::uint32_t endTick) const
{
    return OutPositionText(*player_, *GetOutBarList(), endTick);
}

int EditToolController::FindRow(const BarListModel& list, const TL::BarsBeats& position)
{
    // Bars are compared by their text, not as numbers, and the first matching row wins. A bar that
    // is not listed gives -1, which callers must handle before using it as an index.
    const QString bar = QString::fromStdString(position.bar_number());
    for (int row = 0; row < list.rowCount(); ++row) {
        if (list.data(list.index(row), BarListModel::BarRole).toString() == bar)
            return row;
    }
    return -1;
}

int EditToolController::FindBarRow(const TL::BarsBeats& position) const
{
    return FindRow(*barList_, position);
}

int EditToolController::FindOutBarRow(const TL::BarsBeats& position) const
{
    return FindRow(*GetOutBarList(), position);
}

void EditToolController::SetBarInputs(const TL::BarsBeats& start, const TL::BarsBeats& end)
{
    // The models go in before the indexes, so that each index refers to a row of the new list. A
    // bar that is not found falls back to row 0.
    SetViewProperty("inBarInput", "model", QVariant::fromValue<QObject*>(barList_));
    SetViewProperty("outBarInput", "model", QVariant::fromValue<QObject*>(GetOutBarList()));
    SetViewProperty("inBarInput", "currentIndex", std::max(0, FindBarRow(start)));
    SetViewProperty("outBarInput", "currentIndex", std::max(0, FindOutBarRow(end)));
}

namespace {

int BeatIndex(const TL::BarsBeats& position)
{
    // Assumes the bar's beats count up from 1 without gaps: beat 3 is at index 2. Beat 0 is
    // treated like beat 1, which keeps the index from becoming -1.
    return position.GetBeat() == 0 ? 0 : static_cast<int>(position.GetBeat()) - 1;
}

int PositionIn(const QVariant& beats, std::uint32_t beat)
{
    // Searches by value, so it also works for a bar whose beats do not start at 1: in a list of 3
    // and 4, beat 4 is at index 1. A beat that is not listed gives index 0.
    const int found = static_cast<int>(beats.toList().indexOf(QVariant(static_cast<int>(beat))));
    return std::max(0, found);
}

} // namespace

void EditToolController::SetBeatInputs(const TL::BarsBeats& start, const TL::BarsBeats& end)
{
    // The Out list is the In list with, at most, the song's end after it,
    // so a row number means the same bar in both.
    const BarListModel& outList = *GetOutBarList();
    const int startRow = FindBarRow(start);
    const int endRow = FindOutBarRow(end);
    QVariant inBeats;
    QVariant outBeats;
    int inIndex = 0;
    int outIndex = 0;
    // Without a known start bar there is nothing to line the pickers up with, so both offer the
    // first bar's beats and stand on the first one.
    if (startRow < 0) {
        inBeats = outBeats = BeatList(0);
    } else if (startRow == 0) {
        // The first row may hold a partial bar, so both beats are looked up by value here instead
        // of being counted from 1. An end bar that is not found also falls back to this row.
        inBeats = BeatList(0);
        outBeats = BeatList(outList, endRow > 0 ? endRow : 0);
        inIndex = PositionIn(inBeats, start.GetBeat());
        outIndex = PositionIn(outBeats, end.GetBeat());
    } else if (endRow < startRow) {
        // Reached when the end bar lies before the start bar or is not listed (row -1). Both beat
        // pickers then take the start's beats: with the start in row 4 and the end in row 2, both
        // show row 4.
        inBeats = outBeats = BeatList(startRow);
        inIndex = outIndex = BeatIndex(start);
    } else {
        inBeats = BeatList(startRow);
        // Must come from the Out list, because the row of the song's end does not exist in the In
        // list. OutPosition gives that row beat 1, which lands on index 0.
        outBeats = BeatList(outList, endRow);
        inIndex = BeatIndex(start);
        outIndex = BeatIndex(end);
    }
    SetViewProperty("inBeatInput", "model", inBeats);
    SetViewProperty("inBeatInput", "currentIndex", inIndex);
    SetViewProperty("outBeatInput", "model", outBeats);
    SetViewProperty("outBeatInput", "currentIndex", outIndex);
}

void EditToolController::onInBeatInputUpdateRequest(QVariant index)
{
    SetViewProperty("inBeatInput", "model", BeatList(index.toInt()));
}

void EditToolController::onOutBeatInputUpdateRequest(QVariant index)
{
    SetViewProperty("outBeatInput", "model", BeatList(*GetOutBarList(), index.toInt()));
}

void EditToolController::inBarBeatChanged_()
{
    // Qt does not support exceptions that leave a slot, so a failure is printed here and this
    // picker change has no further effect.
    try {
        QObject* view = GetQmlObject();
        QObject* barInput = FindViewObject("inBarInput");
        QObject* beatInput = FindViewObject("inBeatInput");
        // The pickers can signal a change while they are still being filled. An empty text, a
        // negative index or a row past the list ends the update quietly instead of reporting an
        // error.
        if (!view || !barInput || !beatInput || barInput->property("displayText").toString().isEmpty())
            return;
        const int row = barInput->property("currentIndex").toInt();
        const int beatPosition = beatInput->property("currentIndex").toInt();
        if (row < 0 || beatPosition < 0 || row >= barList_->rowCount())
            return;
        const std::string bar =
            barList_->data(barList_->index(row), BarListModel::BarRole).toString().toStdString();
        const auto beats = barList_->getBeats(row).value<QList<quint32>>();
        if (beatPosition >= beats.size())
            return;
        // The picker gives a place in the list, not a beat number: with beats 3 and 4, place 1
        // means beat 4. The number is therefore read from the list before the tick is looked up.
        const QVariant tick = barList_->getTime(bar, static_cast<int>(beats[beatPosition]));
        if (!tick.isValid())
            return;
        // Only a new event gets a suggested id. An event opened for editing must keep its own, or
        // the window would name a different event.
        if (!view->property("isEdit").toBool()) {
            const std::uint32_t id = player_->GetChangeLogEditor()->GetSuggestedEventIdAtTick(
                tick.value<quint32>(), static_cast<unsigned char>(kind_.code));
            CheckedSetProperty(view, "eventId", QString::number(id));
        }
        // Does nothing in the base class. Tools with an in shift override it to fit the slider to
        // the newly chosen beat.
        UpdateInShift();
    } catch (const std::exception& failure) {
        std::cout << "Error: " << failure.what() << "\n";
    }
}

void EditToolController::SetIntValue(std::int32_t value)
{
    if (QObject* view = GetQmlObject()) {
        CheckedSetProperty(view, "intValue", value);
        CheckedSetProperty(view, "value", value);
    }
}

void EditToolController::SetStrValue(const std::string& value)
{
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "strValue", QString::fromStdString(value));
}

int EditToolController::InShiftMinimum(const BarListModel& barList, std::uint32_t minimumStartTick)
{
    const std::string& leadInBar = barList.LeadInBar();
    for (int row = 0; row < barList.rowCount(); ++row) {
        if (barList.data(barList.index(row), BarListModel::BarRole).toString().toStdString() != leadInBar)
            continue;
        // The lead-in bar is listed but its beat is not, so there is no point to measure from and
        // the shift starts at 0.
        if (!barList.getBeats(row).value<QList<quint32>>().contains(barList.LeadInBeat()))
            return 0;
        // Signed: a minimum before the lead-in beat allows no negative shift.
        const std::int64_t ticks =
            static_cast<std::int64_t>(minimumStartTick) - static_cast<std::int64_t>(barList.LeadInTick());
        // With the lead-in at tick 960, a minimum of 1200 gives a shift of 240, while a minimum of
        // 480 gives -480 and is raised to 0.
        return static_cast<int>(std::clamp<std::int64_t>(ticks, 0, INT32_MAX));
    }
    return 0;
}

void EditToolController::ShowPointEvent(const cmn::KivoEvent& event)
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    // Comes first because filling the pickers can run inBarBeatChanged_, which would otherwise
    // write a suggested id for a new event.
    CheckedSetProperty(view, "isEdit", true);
    const std::uint32_t tick = event.start();
    const TL::BarsBeats position = player_->GetBarBeatLeftByTick(tick, false);
    SetBarInputs(position);
    SetBeatInputs(position);
    const std::uint32_t available = player_->GetAvailableShiftAfterBarBeat(position.GetTick(), false);
    CheckedSetProperty(view, "inShiftMax", static_cast<int>(std::min<std::uint32_t>(available, INT32_MAX)));
    // An event before the song's first beat has that beat to its right.
    const std::int64_t shift = static_cast<std::int64_t>(tick) - static_cast<std::int64_t>(position.GetTick());
    // Written after the pickers, since a change of theirs can put the shift back to its minimum.
    // An event at tick 1000 whose beat is at 960 shows a shift of 40; one at 100 whose beat is at
    // 480 would give -380 and shows 0.
    CheckedSetProperty(view, "inShift", static_cast<float>(std::max<std::int64_t>(shift, 0)));
    CheckedSetProperty(view, "eventId", QString::number(event.EventId()));
}

void EditToolController::SetInShiftMinimum(std::uint32_t minimumStartTick)
{
    minimumStartTick_ = minimumStartTick;
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "inShiftMin", InShiftMinimum(*barList_, minimumStartTick));
}

std::optional<std::uint32_t> EditToolController::ResolveTick(const QString& bar, int beat)
{
    return ResolveTickIn(*barList_, bar, beat);
}

std::optional<std::uint32_t> EditToolController::ResolveOutTick(const QString& bar, int beat)
{
    return ResolveTickIn(*GetOutBarList(), bar, beat);
}

void EditToolController::Refuse(const QString& message) const
{
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "message", message);
}

bool EditToolController::RefusedAsEmpty(std::uint32_t start, std::uint32_t end) const
{
    // Equal ticks are refused as well: a range from 480 to 480 has no length.
    if (start < end)
        return false;
    Refuse(QStringLiteral("The Out position must come after the In position."));
    return true;
}

std::optional<std::uint32_t> EditToolController::ResolveTickIn(const BarListModel& list, const QString& bar, int beat)
{
    const QVariant tick = list.getTime(bar.toStdString(), beat);
    // This is the only way a tick leaves this method, so a caller that receives nothing must drop
    // its request. The user has already been told by then.
    if (tick.isValid())
        return tick.value<quint32>();
    const std::string text = "Bar " + bar.toStdString() + ", beat " + std::to_string(beat)
                             + " is not among the bars and beats of this song, so nothing was changed.";
    qWarning().noquote() << QString::fromStdString(text);
    emit error(text, "Edit Failed");
    return std::nullopt;
}

std::optional<std::uint32_t> EditToolController::ResolveShiftedTick(const QString& bar, int beat, double shift)
{
    const std::optional<std::uint32_t> tick = ResolveTick(bar, beat);
    if (!tick)
        return std::nullopt;
    // Adding in double keeps a negative shift from wrapping around: tick 960 with -12.7 gives 948,
    // and tick 10 with -20 gives 0. A shift that is not finite counts as 0. The clamp has to come
    // before the cast, because converting a double outside the unsigned range is undefined.
    const double sum = static_cast<double>(*tick) + (std::isfinite(shift) ? std::trunc(shift) : 0.0);
    return static_cast<std::uint32_t>(std::clamp(sum, 0.0, static_cast<double>(UINT32_MAX)));
}

std::uint32_t EditToolController::FirstEditTick() const
{
    // Takes the smaller of the two, so the earlier start wins: 1920 and 0 give 0. The player is
    // asked on every call, so the result follows its current state.
    return std::min(player_->GetCurrentStartTickIndex(), player_->GetMinStartTickIndex());
}

std::uint32_t EditToolController::RaisedToStartTick(std::uint32_t tick) const
{
    // With a first edit tick of 480, tick 200 becomes 480 and tick 700 stays as it is. Range tools
    // should test for an empty range after this step, since raising the start can use up the
    // range.
    return std::max(tick, FirstEditTick());
}

TL::BarsBeats EditToolController::PositionAt(std::uint32_t tick) const
{
    return player_->GetBarBeatByTick(tick, false);
}

void EditToolController::UpdateInShiftLimits()
{
    QObject* view = GetQmlObject();
    QObject* barInput = FindViewObject("inBarInput");
    QObject* beatInput = FindViewObject("inBeatInput");
    if (!view || !barInput || !beatInput)
        return;
    const int row = barInput->property("currentIndex").toInt();
    const int beatPosition = beatInput->property("currentIndex").toInt();
    // With no usable choice in the pickers there is no beat to shift from, so the slider is
    // switched off instead of keeping the limits of an earlier beat.
    if (row < 0 || beatPosition < 0 || row >= barList_->rowCount()) {
        CheckedSetProperty(view, "inShiftEnabled", false);
        return;
    }
    const std::string bar = barList_->data(barList_->index(row), BarListModel::BarRole).toString().toStdString();
    const auto beats = barList_->getBeats(row).value<QList<quint32>>();
    if (beatPosition >= beats.size())
        return;
    const quint32 beat = beats[beatPosition];
    const QVariant tick = barList_->getTime(bar, static_cast<int>(beat));
    if (!tick.isValid()) {
        CheckedSetProperty(view, "inShiftEnabled", false);
        return;
    }
    const std::uint32_t available = player_->GetAvailableShiftAfterBarBeat(tick.value<quint32>(), false);
    // The property takes an int, so larger amounts are capped first; without the cap they could
    // turn negative in the cast.
    CheckedSetProperty(view, "inShiftMax", static_cast<int>(std::min<std::uint32_t>(available, INT32_MAX)));
    CheckedSetProperty(view, "inShiftEnabled", available != 0);
    // The test for an empty bar keeps a list without a lead-in from matching by chance. Bar and
    // beat must both agree, since other beats of the same bar have no raised minimum.
    const bool onLeadIn = !barList_->LeadInBar().empty() && bar == barList_->LeadInBar()
                          && beat == barList_->LeadInBeat();
    const int shift = onLeadIn ? InShiftMinimum(*barList_, minimumStartTick_) : 0;
    CheckedSetProperty(view, "inShiftMin", shift);
    // The shift starts at its lowest allowed value, so a shift chosen for the previous beat is not
    // carried over to this one.
    CheckedSetProperty(view, "inShift", shift);
}

// Shared path of AddEvent and the edit methods. False can mean that there is no edit controller,
// that the call itself returned false, or that it threw; an exception's text goes only to the
// debug log. The lambdas capture by reference, which holds because the call runs before this
// returns. The template is defined here and not in the header, so it can be used only from this
// source file.
template <class Call>
bool EditToolController::Forward(const char* failureText, Call call)
{
    if (!editController_)
        return false;
    try {
        return call();
    } catch (const std::exception& failure) {
        qDebug() << failureText << failure.what();
        return false;
    }
}

bool EditToolController::AddEvent(const cmn::KivoEvent& event)
{
    return Forward("Error adding event:", [&] { return editController_->onKivoMakeEvent(event); });
}

// The event is passed with its old ticks and the new ones stand beside it. A tool for a single
// point passes the same tick as start and end.
bool EditToolController::EditEventStartEndValues(const cmn::KivoEvent& event, const unsigned int& startValue,
                                                 const unsigned int& endValue)
{
    return Forward("Error editing event:",
                   [&] { return editController_->onKivoEditEventStartEndValues(event, startValue, endValue); });
}

bool EditToolController::EditEventStringValue(const cmn::KivoEvent& event, const std::string& value)
{
    return Forward("Error editing event:",
                   [&] { return editController_->onKivoEditEventStringValues(event, value); });
}

bool EditToolController::EditEventIntValue(const cmn::KivoEvent& event, const int& value)
{
    return Forward("Error editing event:",
                   [&] { return editController_->onKivoEditEventIntValues(event, value); });
}

bool EditToolController::EditEventFloatValue(const cmn::KivoEvent& event, const float& value)
{
    return Forward("Error editing event:",
                   [&] { return editController_->onKivoEditEventFloatValues(event, value); });
}

bool EditToolController::EditEventSFXPropertyValues(const cmn::KivoEvent& event,
                                                    const CL::SfxProperties& properties)
{
    return Forward("Error editing event: ",
                   [&] { return editController_->EditEventSFXPropertyValues(event, properties); });
}

bool EditToolController::EditEventOscPropertyValues(const cmn::KivoEvent& event,
                                                    const CL::OscProperties& properties)
{
    return Forward("Error editing event: ",
                   [&] { return editController_->EditEventOscPropertyValues(event, properties); });
}

} // namespace kivo::qt
