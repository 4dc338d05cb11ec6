/*
 * Owns the link to one player and caches the editor pointer obtained from it. Taking a player, or
 * switching its change-log file, fetches the editor, asks for the attacca states and then opens a
 * message window for each non-empty report. The queries forward to the player and need one to be
 * held. Opened windows are tracked in one list, so that those still open can be deleted with this
 * object.
 */
#include "show_manager.h"

#include "message_box_window.h"

#include "kivo_player_core/interface.h"

#include <QQuickView>
#include <QString>

#include <algorithm>
#include <stdexcept>

namespace kivo {

namespace {

const char* const kInvertedLoopIntroduction =
    "We have detected and automatically fixed some unusual "
    "change log edits. Please review the following changes to "
    "ensure that they work as you expect.\n\n";

} // namespace

ShowManager::ShowManager(std::shared_ptr<Interface> player)
{
    SetPlayer(std::move(player));
}

// A warning left open goes with its show: else its window and engine would
// outlive the application object.
ShowManager::~ShowManager()
{
    // A window already destroyed has set its QPointer to null, and deleting null does nothing.
    for (const QPointer<QQuickView>& window : warningWindows_)
        delete window.data();
}

// Both checks come before any member changes, so a refused player leaves the current state as it
// was. A null player is refused too, also through the constructor. The player is stored first
// because the steps after it all read player_.
void ShowManager::SetPlayer(std::shared_ptr<Interface> player)
{
    if (player_)
        throw std::runtime_error("You must delete the previous player before instantiating a new one!");
    if (!player)
        throw std::invalid_argument("The show has no player.");
    player_ = std::move(player);
    QueryAttaccaStates();
    editor_ = player_->GetChangeLogEditor();
    ShowSkippedChangeLogs();
    ShowTempoScaleWarnings();
    ShowModifiedClickLog();
    ShowInvertedLoopWarning();
}

// Does nothing without a player. After a failed shutdown both player_ and editor_ stay set, so
// SetPlayer goes on refusing a new player until a later call succeeds.
void ShowManager::ShutdownPlayer()
{
    if (!player_)
        return;
    try {
        player_->Shutdown();
    } catch (const std::exception&) {
        return;
    } catch (...) {
        return;
    }
    // The editor pointer came from the player and is dropped with it. The reset gives up only this
    // object's share: a caller that kept the result of GetPlayer keeps the player alive.
    editor_ = nullptr;
    player_.reset();
}

std::shared_ptr<Interface> ShowManager::GetPlayer() const
{
    return player_;
}

std::string ShowManager::GetCurrentSongNumber() const
{
    return player_->GetCurrentSongNumber();
}

std::string ShowManager::GetBarString(std::uint32_t tick) const
{
    return player_->GetBarString(tick);
}

// The editor comes from the cached pointer, which is null once ShutdownPlayer has succeeded; a
// player must be held for the pause.
CL::Editor* ShowManager::PauseAndGetEditor()
{
    player_->Pause(false);
    return editor_;
}

CL::Editor* ShowManager::GetEditor() const
{
    return editor_;
}

std::vector<std::unique_ptr<cmn::KivoEvent>> ShowManager::GetChangeLogPanelEvents() const
{
    return player_->GetChangeLogPanelEvents();
}

std::string ShowManager::GetLogVersion() const
{
    return player_->GetLogVersion();
}

std::vector<ShowManager::MarkerWithBarString> ShowManager::GetMarkersWithBarStrings() const
{
    std::vector<MarkerWithBarString> pairs;
    for (std::unique_ptr<cmn::KivoEvent>& marker : player_->GetMarkers(std::string())) {
        // The label is read before the marker is moved into the pair, as the moved-from pointer is
        // null afterwards.
        std::string label = player_->GetBarString(marker->abs_time());
        pairs.emplace_back(std::shared_ptr<const cmn::KivoEvent>(std::move(marker)), std::move(label));
    }
    return pairs;
}

std::uint32_t ShowManager::GetSongLength(const std::string& songNumber) const
{
    return player_->GetSongLength(songNumber);
}

std::uint32_t ShowManager::GetSongStartTickIndex(const std::string& songNumber) const
{
    return player_->GetSongStartTickIndex(songNumber);
}

// The editor is fetched again after the file name is set, so later edits use the one the player
// gives for the new file. The reports are asked for last, to describe that file.
void ShowManager::LoadChangeLogFile(const std::string& fileName)
{
    player_->SetChangelogFilename(fileName);
    player_->Pause(false);
    editor_ = player_->GetChangeLogEditor();
    QueryAttaccaStates();
    ShowModifiedClickLog();
    ShowTempoScaleWarnings();
    ShowInvertedLoopWarning();
}

void ShowManager::SelectSongLogForEditing(const std::string& songNumber)
{
    editor_->SelectSongLogForEditing(songNumber);
}

// The insert reports true only for a text not seen before. The set is kept across a change of file
// or player, and the reports shown while loading do not pass through it, so they can appear again.
void ShowManager::ShowPlayerWarning(const std::string& text)
{
    if (shownPlayerWarnings_.insert(text).second)
        ShowWarning(text);
}

void ShowManager::QueryAttaccaStates() const
{
    // The answers are not kept; asking lets the player settle each song's state.
    for (const auto& [songNumber, name] : player_->GetSongNamesBySongNumber())
        player_->GetAttacca(songNumber);
}

void ShowManager::ShowSkippedChangeLogs() const
{
    const std::string text = player_->GetChangeLogWarnings();
    if (!text.empty())
        ShowWarning(text);
}

void ShowManager::ShowTempoScaleWarnings() const
{
    const std::string text = player_->GetTempoScaleWarnings();
    if (!text.empty())
        ShowWarning(text);
}

void ShowManager::ShowModifiedClickLog() const
{
    const std::string text = player_->GetModifiedClickEditLog();
    if (!text.empty())
        ShowWarning(text);
}

void ShowManager::ShowInvertedLoopWarning() const
{
    // The description is asked for only when the count is not zero, so the introduction never
    // stands alone.
    if (player_->GetInvertedLoopEventCount() != 0)
        ShowWarning(kInvertedLoopIntroduction + player_->GetInvertedLoopEventDescription());
}

void ShowManager::ShowWarning(const std::string& text) const
{
    // It goes when the user closes it, or with this show.
    const auto closed = [](const QPointer<QQuickView>& window) { return window.isNull(); };
    // Entries of closed windows are dropped before the new one is added, which keeps the list from
    // growing with every warning shown.
    warningWindows_.erase(std::remove_if(warningWindows_.begin(), warningWindows_.end(), closed), warningWindows_.end());
    warningWindows_.emplace_back(kivo::qt::OpenMessageBoxWindow(QString::fromStdString(text)));
}

} // namespace kivo
