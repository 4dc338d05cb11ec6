/*
 * Fills a song list view from the player and turns the user's clicks in it into player calls and
 * signals. The player is the source of songs and states: ReadSongs copies them into the model,
 * which the view then draws. A click on a row goes by index to the model and from there by song
 * number to the player, while a click on a state goes by song number and, if editing is permitted,
 * changes the model and is then announced by a signal. Exceptions met on either path become error
 * signals.
 */
#include "song_list_controller.h"

#include "checked_connect.h"
#include "song_list_model.h"

#include "kivo_player_core/interface.h"

#include <QSignalBlocker>

#include <algorithm>
#include <exception>
#include <iostream>

namespace kivo::qt {

SongListController::SongListController(QObject* view, std::shared_ptr<Interface> player, bool editPermission)
    : QmlController(view, nullptr)
    , player_(std::move(player))
    , editPermission_(editPermission)
{
    model_ = std::make_unique<SongListModel>(ReadSongs());
    if (QObject* qml = GetQmlObject()) {
        CheckedSetProperty(qml, "model", QVariant::fromValue(static_cast<QObject*>(model_.get())));
        // A list view makes its first row current when it gets a model; no
        // row is picked until the user or the edit page picks one.
        CheckedSetProperty(qml, "currentIndex", -1);
        // The view is known here only as a QObject, so its signals are named by text and looked up
        // at run time; the signatures must match the view's exactly.
        CheckedConnect(qml, SIGNAL(itemClicked(int)), this, SLOT(ItemClicked_(int)));
        CheckedConnect(qml, SIGNAL(attaccaStateChanged(QString)), this, SLOT(AttaccaStateChanged_(QString)));
    }
}

SongListController::~SongListController()
{
    // The view outlives this controller; it must not show a deleted model.
    if (QObject* qml = GetQmlObject()) {
        // Runs before the members go, so no click can reach this object while model_ is being
        // destroyed.
        disconnect(qml, nullptr, this, nullptr);
        CheckedSetProperty(qml, "model", QVariant());
    }
}

std::vector<SongListItem> SongListController::ReadSongs() const
{
    // Rows follow the order in which the player lists its songs; each song's attacca state is
    // asked for separately.
    std::vector<SongListItem> items;
    for (const auto& [number, name] : player_->GetSongNamesBySongNumber())
        items.push_back(SongListItem{number, name, player_->GetAttacca(number)});
    return items;
}

void SongListController::ItemClicked_(int index)
{
    std::cout << "Index Changed: " << index << std::endl;
    const auto& items = model_->Items();
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    // A copy rather than a reference, so that it stays valid even if the model's items are
    // replaced while the song loads.
    const std::string songNumber = items[static_cast<std::size_t>(index)].songNumber;
    try {
        // A click on the song that is already current does not load it again.
        if (songNumber != player_->GetCurrentSongNumber())
            player_->LoadSong(songNumber);
    } catch (const std::exception& e) {
        emit error("The song could not be loaded: " + std::string(e.what()), "Error Loading Song");
    }
}

void SongListController::AttaccaStateChanged_(QString songNumber)
{
    if (!editPermission_) {
        std::cerr << "Attacca state not changed: editing is not permitted." << std::endl;
        return;
    }
    const std::string number = songNumber.toStdString();
    const std::optional<std::uint8_t> state = NextAttaccaState(number);
    // A song the list lacks has no state to change: nothing to mark as edited.
    if (!state)
        return;
    try {
        emit AttaccaStateChanged(number, *state);
    } catch (const std::exception& e) {
        emit error("The playback state could not be changed: " + std::string(e.what()), "Edit Failed");
    }
}

// Moves the song one state on in the cycle 0, 1, 2, 0 and returns the new state. State 2 gives (2
// + 1) % 3 = 0.
std::optional<std::uint8_t> SongListController::NextAttaccaState(const std::string& songNumber)
{
    const int row = model_->FindRow(songNumber);
    if (row < 0) {
        std::cerr << "Invalid index for attacca state change." << std::endl;
        return std::nullopt;
    }
    const auto state = static_cast<std::uint8_t>((model_->Items()[static_cast<std::size_t>(row)].attacca + 1) % 3);
    model_->SetAttacca(row, state);
    std::cout << "New state = " << SongListModel::StatusText(state).toStdString() << std::endl;
    return state;
}

void SongListController::OnAdminPermissionSet(bool admin)
{
    editPermission_ = admin;
}

// A number that is not in the list gives the row after the last one, so no song is current: with
// 12 songs that is 12, past rows 0 to 11. This controller's own signals are blocked until the
// method returns.
void SongListController::SelectLoadedSong(const std::string& songNumber)
{
    const QSignalBlocker blocker(this);
    int row = model_->FindRow(songNumber);
    if (row < 0)
        row = model_->rowCount();
    QObject* qml = GetQmlObject();
    if (!qml)
        return;
    if (qml->property("currentIndex").toInt() == row) {
        std::cout << "Already at loaded song index" << std::endl;
        return;
    }
    CheckedSetProperty(qml, "currentIndex", row);
    std::cout << "Setting to New Index!" << std::endl;
}

std::vector<int> SongListController::ReloadAttaccaStates()
{
    std::vector<SongListItem> songs = ReadSongs();
    const auto& items = model_->Items();
    // The sizes are compared first because std::equal, given no end for the second range, reads as
    // many items there as songs holds.
    const bool sameSongs = songs.size() == items.size() &&
                           std::equal(songs.begin(), songs.end(), items.begin(), [](const auto& a, const auto& b) {
                               return a.songNumber == b.songNumber;
                           });
    std::vector<int> changed;
    if (!sameSongs) {
        // A different song list: show it as it now is.
        const QSignalBlocker blocker(this);
        // Every row counts as changed. They are listed before songs is moved into the model, as
        // its size is not to be relied on afterwards.
        for (int row = 0; row < static_cast<int>(songs.size()); ++row)
            changed.push_back(row);
        model_->ResetItems(std::move(songs));
        return changed;
    }
    for (int row = 0; row < static_cast<int>(songs.size()); ++row) {
        const std::uint8_t state = songs[static_cast<std::size_t>(row)].attacca;
        if (state != items[static_cast<std::size_t>(row)].attacca) {
            model_->SetAttacca(row, state);
            changed.push_back(row);
        }
    }
    return changed;
}

} // namespace kivo::qt
