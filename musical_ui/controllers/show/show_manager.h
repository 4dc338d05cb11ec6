#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Interface;
class QQuickView;

namespace CL {
class Editor;
}
namespace cmn {
class KivoEvent;
}

namespace kivo {

// The loaded show: its player core and change-log editor, a few queries over
// them, and the warnings the player reports about a change log it loaded.
// Every change through the editor goes through PauseAndGetEditor, which
// pauses playback first. GUI thread only.
class ShowManager
{
public:
    // A marker of the current song with its bar and beat label. The player
    // hands out copies, so the pair keeps its marker alive.
    using MarkerWithBarString = std::pair<std::shared_ptr<const cmn::KivoEvent>, std::string>;

    explicit ShowManager(std::shared_ptr<Interface> player);
    ~ShowManager();
    ShowManager(const ShowManager&) = delete;
    ShowManager& operator=(const ShowManager&) = delete;

    // Throws std::runtime_error while a player is held.
    void SetPlayer(std::shared_ptr<Interface> player);
    // Shuts the player down and lets it go; when the shutdown throws, the
    // error is swallowed and the player kept.
    void ShutdownPlayer();
    std::shared_ptr<Interface> GetPlayer() const;

    std::string GetCurrentSongNumber() const;
    std::string GetBarString(std::uint32_t tick) const;
    CL::Editor* PauseAndGetEditor();
    CL::Editor* GetEditor() const;
    std::vector<std::unique_ptr<cmn::KivoEvent>> GetChangeLogPanelEvents() const;
    std::string GetLogVersion() const;
    std::vector<MarkerWithBarString> GetMarkersWithBarStrings() const;
    std::uint32_t GetSongLength(const std::string& songNumber) const;
    std::uint32_t GetSongStartTickIndex(const std::string& songNumber) const;
    // Switches the player to another change-log file of the show folder.
    void LoadChangeLogFile(const std::string& fileName);
    void SelectSongLogForEditing(const std::string& songNumber);
    // A warning the player raised while this show is loaded: each text is
    // shown once, however often it comes.
    void ShowPlayerWarning(const std::string& text);

private:
    void QueryAttaccaStates() const;
    void ShowTempoScaleWarnings() const;
    void ShowSkippedChangeLogs() const;
    void ShowModifiedClickLog() const;
    void ShowInvertedLoopWarning() const;
    void ShowWarning(const std::string& text) const;

    std::shared_ptr<Interface> player_;
    CL::Editor* editor_ = nullptr;
    std::set<std::string> shownPlayerWarnings_;
    // The warnings of this show still open; each has a QML engine of its own.
    mutable std::vector<QPointer<QQuickView>> warningWindows_;
};

} // namespace kivo
