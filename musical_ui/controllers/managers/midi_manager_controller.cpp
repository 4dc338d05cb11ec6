/*
 * Runs a window that chooses the player's MIDI source and holds a row controller for each command.
 * The constructor builds the rows, lists the sources and opens the first when none is open; after
 * that, source choices come in through onSourceSelected_, and learned or unlearned commands are
 * passed to the matching row. After an attempt to open a source, ShowOpenSource reads the player
 * again, so the window shows what is open and not what was asked for. Failures with rows or
 * sources are printed, but a missing window throws.
 */
#include "midi_manager_controller.h"

#include "app_settings.h"
#include "checked_connect.h"
#include "midi_manager_command_controller.h"
#include "show_manager.h"

#include "kivo_player_core/interface.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QVariant>

#include <iostream>
#include <stdexcept>

namespace kivo::qt {

namespace {

// A source that cannot be listed or opened leaves the window usable; the
// reason goes to standard output.
template <typename Step>
void LoggingOpenFailure(Step step)
{
    try {
        step();
    } catch (const std::exception& e) {
        std::cout << MidiManagerController::kOpenFailedText << e.what() << std::endl;
    }
}

} // namespace

MidiManagerController::MidiManagerController(QQmlEngine* engine, std::shared_ptr<kivo::ShowManager> showModel,
                                             std::shared_ptr<kivo::AppSettings> settings, QQuickItem* parentItem)
    : QmlController(engine, QUrl(QString::fromLatin1(kWindowUrl)), parentItem, true)
    , showModel_(std::move(showModel))
    , settings_(std::move(settings))
{
    QObject* window = GetQmlObject();
    if (!window)
        throw std::runtime_error("The MIDI Manager window could not be made.");
    // Rows made before a failure stay in the window, and the sources are still listed.
    try {
        CreateRows();
    } catch (const std::exception& e) {
        std::cout << "Exception reading MIDI commands: " << e.what() << std::endl;
    }
    CheckedConnect(window, SIGNAL(sourceSelected(int)), this, SLOT(onSourceSelected_(int)));
    // Two separate steps: if opening source 0 throws, the list already stands at row 0, and
    // ShowOpenSource still runs to put it back to -1 with the lamp off.
    LoggingOpenFailure([this] { ListSources(); });
    LoggingOpenFailure([this] { ShowOpenSource(); });
}

MidiManagerController::~MidiManagerController()
{
    if (QObject* window = GetQmlObject())
        window->disconnect(this);
    // Each row's destructor still writes to its view, which hangs in this window's column, so the
    // rows go while the window exists.
    rows_.clear();
}

Interface& MidiManagerController::Player() const
{
    std::shared_ptr<Interface> player = showModel_ ? showModel_->GetPlayer() : nullptr;
    if (!player)
        throw std::runtime_error("No show is loaded.");
    return *player;
}

void MidiManagerController::ShowWindow()
{
    // Sized to all rows before the window exists on screen.
    QMetaObject::invokeMethod(GetQmlObject(), "fitToContent");
    SetVisible(true);
    // The request for activation needs a window; a root object of another type is just made
    // visible.
    if (auto* window = qobject_cast<QQuickWindow*>(GetQmlObject()))
        window->requestActivate();
}

void MidiManagerController::OpenFirstSourceIfNone(Interface& player)
{
    // Calling this again once a source is open changes nothing. The check for an empty list keeps
    // index 0 from being asked of a player without sources.
    if (!player.HasMidiSource() && !player.GetMidiSources().empty())
        player.SetMidiSource(0);
}

void MidiManagerController::CreateRows()
{
    Interface& player = Player();
    const auto names = player.GetCommandNames();
    const auto learned = player.GetLearnedCommands();
    auto* column = GetQmlObject()->property("commandColumnObject").value<QQuickItem*>();
    for (const auto& [id, name] : names) {
        // A command that has not been learned is absent from the map and starts with -1 in all
        // three values, which the row takes as not set.
        const auto entry = learned.find(id);
        const bool isLearned = entry != learned.end();
        auto row = std::make_unique<MidiManagerCommandController>(
            engine_, showModel_, id, QString::fromStdString(name), isLearned, player.IsMidiCommandLearning(id),
            isLearned ? entry->second.status : -1, isLearned ? entry->second.channel : -1,
            isLearned ? entry->second.note : -1, column);
        // Row errors leave as this window's own, so its owner needs to connect to one signal only.
        connect(row.get(), &QmlController::error, this, &QmlController::error);
        rows_.push_back(std::move(row));
    }
}

void MidiManagerController::ListSources()
{
    Interface& player = Player();
    QStringList names;
    for (const MidiEndPoint& source : player.GetMidiSources())
        names << QString::fromStdString(source.GetSourceName());
    CheckedSetProperty(GetQmlObject(), "sourceModel", names);
    // An open source is left as it is; ShowOpenSource selects its row afterwards.
    if (player.HasMidiSource()) {
        std::cout << "The MIDI source is already open and is index: " << int(player.GetConnectedSourceIndex())
                  << std::endl;
        return;
    }
    if (!names.isEmpty()) {
        CheckedSetProperty(GetQmlObject(), "sourceIndex", 0);
        OpenFirstSourceIfNone(player);
    }
}

void MidiManagerController::ShowOpenSource()
{
    QObject* window = GetQmlObject();
    Interface& player = Player();
    const bool open = player.HasMidiSource();
    CheckedSetProperty(window, "sourceIndex", open ? int(player.GetConnectedSourceIndex()) : -1);
    CheckedSetProperty(window, "sourceStatus", open);
}

MidiManagerCommandController* MidiManagerController::Row(int commandId) const
{
    for (const auto& row : rows_)
        if (row->GetCommandId() == commandId)
            return row.get();
    return nullptr;
}

void MidiManagerController::MidiLearned(int commandId, int midiStatus, int channel, int note)
{
    // A command without a row is ignored, as can happen when CreateRows failed.
    if (MidiManagerCommandController* row = Row(commandId))
        row->ShowLearned(midiStatus, channel, note);
}

void MidiManagerController::MidiUnlearned(int commandId)
{
    if (MidiManagerCommandController* row = Row(commandId))
        row->Clear();
}

void MidiManagerController::onSourceSelected_(int index)
{
    LoggingOpenFailure([this, index] {
        Interface& player = Player();
        if (player.HasMidiSource() && player.GetConnectedSourceIndex() == index) {
            std::cout << "MIDI source would have been set to " << index
                      << " but the MIDI source is already set to that value.\n";
        } else {
            std::cout << "MIDI source is being set to: " << index << std::endl;
            // The player takes eight bits: unchecked, 256 would become 0 and open the first
            // source. The exception is printed by LoggingOpenFailure, and ShowOpenSource below
            // then puts the selection back.
            if (index < 0 || index > 255)
                throw std::out_of_range("There is no MIDI source " + std::to_string(index) + ".");
            player.SetMidiSource(static_cast<std::uint8_t>(index));
        }
    });
    LoggingOpenFailure([this] { ShowOpenSource(); });
}

} // namespace kivo::qt
