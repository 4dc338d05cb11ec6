/*
 * Keeps one QML row and the player's MIDI trigger for a command in step. User edits arrive as view
 * signals, update status_, channel_ and note_, and reach the player through SendIfComplete; state
 * from outside comes in through ShowLearned or Clear, which write the view under its initializing
 * flag. Player failures during an edit or a learn request leave as the error signal, whereas those
 * in the constructor propagate.
 */
#include "midi_manager_command_controller.h"

#include "checked_connect.h"
#include "show_manager.h"
#include "string_value_list_model.h"

#include "kivo_core/midi_status_names.h"
#include "kivo_player_core/interface.h"

#include <QObject>
#include <QVariant>

#include <algorithm>
#include <stdexcept>

namespace kivo::qt {

MidiManagerCommandController::MidiManagerCommandController(QQmlEngine* engine,
                                                           std::shared_ptr<kivo::ShowManager> showModel,
                                                           int commandId, const QString& commandName, bool learned,
                                                           bool learning, int status, int channel, int note,
                                                           QQuickItem* parentItem)
    : QmlController(engine, QUrl(QString::fromLatin1(kViewUrl)), parentItem, true)
    , showModel_(std::move(showModel))
    , commandId_(commandId)
    , status_(status)
    , channel_(channel)
    , note_(note)
    , statuses_(std::make_unique<StringValueListModel>())
{
    QObject* view = GetQmlObject();
    if (!view)
        throw std::runtime_error("The MIDI command row could not be made.");
    CheckedSetProperty(view, "commandName", commandName);
    // SetStateQuietly looks the status up in this list, so the list must be filled first.
    FillStatusList();
    SetStateQuietly(status, channel, note, learned, learning);
    // Connected after the first state is written, so that those writes cannot reach the slots and
    // send a command back to the player.
    CheckedConnect(view, SIGNAL(learnClicked()), this, SLOT(onLearnClicked_()));
    CheckedConnect(view, SIGNAL(midiStatusChanged(int)), this, SLOT(onMidiStatusChanged_(int)));
    CheckedConnect(view, SIGNAL(noteChanged(int)), this, SLOT(onNoteChanged_(int)));
    CheckedConnect(view, SIGNAL(channelChanged(int)), this, SLOT(onChannelChanged_(int)));
}

MidiManagerCommandController::~MidiManagerCommandController()
{
    // The view goes later than the status list: it must not show it then.
    if (QObject* view = GetQmlObject()) {
        // Disconnected first, so that emptying the model cannot come back as a status change and
        // send a command.
        view->disconnect(this);
        CheckedSetProperty(view, "initializing", true);
        CheckedSetProperty(view, "midiStatusModel", QVariant::fromValue<QObject*>(nullptr));
    }
}

// Fetches the player anew on each call, so one replaced in the show manager is picked up. Callers
// get an exception instead of null, and must not store the reference, as it does not keep the
// player alive.
Interface& MidiManagerCommandController::Player() const
{
    std::shared_ptr<Interface> player = showModel_ ? showModel_->GetPlayer() : nullptr;
    if (!player)
        throw std::runtime_error("No show is loaded.");
    return *player;
}

// A status the name table does not know is left out of the list.
void MidiManagerCommandController::FillStatusList()
{
    // The name is found by the low eight bits, while the list keeps the full status value, which
    // is what StatusRow compares.
    for (const int status : Player().GetAllowedCommandStatuses()) {
        const auto name = std_midi::sb::status_names.find(static_cast<std::uint8_t>(status & 0xFF));
        if (name != std_midi::sb::status_names.end())
            statuses_->append({QString::fromStdString(name->second), status});
    }
    SetViewProperty("midiStatusModel", QVariant::fromValue(static_cast<QObject*>(statuses_.get())));
}

// The status's row of the list, or the list's length for none.
int MidiManagerCommandController::StatusRow(int status) const
{
    const int rows = statuses_->rowCount();
    for (int row = 0; row < rows; ++row)
        if (statuses_->data(statuses_->index(row), StringValueListModel::ValueRole).toInt() == status)
            return row;
    // No match, as with the -1 of a cleared row, gives one past the last row: with 7 statuses,
    // rows 0 to 6 exist and 7 stands for none.
    return rows;
}

void MidiManagerCommandController::SetState(int status, int channel, int note, bool learned, bool learning,
                                            bool enabled)
{
    SetViewProperty("channelIndex", channel);
    channel_ = channel;
    SetViewProperty("midiNoteIndex", note);
    note_ = note;
    SetViewProperty("learnedCommand", learned);
    SetViewProperty("enabledCommand", enabled);
    SetViewProperty("enabledCommand", !learning);
    SetViewProperty("learningCommand", learning);
    SetViewProperty("midiStatusIndex", StatusRow(status));
    status_ = status;
}

// SetState changes the fields one by one. Were the view to report these writes as edits,
// SendIfComplete could send the new channel with the old status.
void MidiManagerCommandController::SetStateQuietly(int status, int channel, int note, bool learned, bool learning)
{
    SetViewProperty("initializing", true);
    SetState(status, channel, note, learned, learning, true);
    SetViewProperty("initializing", false);
}

void MidiManagerCommandController::ShowLearned(int status, int channel, int note)
{
    SetStateQuietly(status, channel, note, true, false);
}

void MidiManagerCommandController::Clear()
{
    // With -1 in all three fields, SendIfComplete holds back until each has been chosen anew.
    SetStateQuietly(-1, -1, -1, false, false);
}

void MidiManagerCommandController::onMidiStatusChanged_(int status)
{
    status_ = status;
    SendIfComplete();
}

void MidiManagerCommandController::onNoteChanged_(int note)
{
    note_ = note;
    SendIfComplete();
}

void MidiManagerCommandController::onChannelChanged_(int channel)
{
    channel_ = channel;
    SendIfComplete();
}

void MidiManagerCommandController::SendIfComplete()
{
    // Zero counts as set, -1 does not. After Clear, choosing status 144 and channel 0 sends
    // nothing; adding note 60 sends all three, and from then on each single change sends again.
    if (status_ < 0 || channel_ < 0 || note_ < 0)
        return;
    try {
        Player().SetMidiCommand(static_cast<std::uint8_t>(commandId_), static_cast<std::uint8_t>(status_),
                                static_cast<std::uint8_t>(channel_), static_cast<std::uint8_t>(note_));
    } catch (const std::exception& e) {
        emit error(e.what(), kErrorTitle);
    }
}

void MidiManagerCommandController::onLearnClicked_()
{
    // Shown as learning before the request, so that a state reported back during the call is not
    // overwritten afterwards. If the call throws, both flags are turned back.
    SetViewProperty("enabledCommand", false);
    SetViewProperty("learningCommand", true);
    try {
        Player().LearnMidiCommand(static_cast<std::uint8_t>(commandId_));
    } catch (const std::exception& e) {
        SetViewProperty("learningCommand", false);
        SetViewProperty("enabledCommand", true);
        emit error(e.what(), kErrorTitle);
    }
}

void MidiManagerCommandController::SetViewProperty(const char* name, const QVariant& value) const
{
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, name, value);
}

} // namespace kivo::qt
