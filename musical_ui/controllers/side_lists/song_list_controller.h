#pragma once

#include "qml_controller.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Interface;

namespace kivo::qt {

class SongListModel;
struct SongListItem;

// The song list of the edit page over its view (SongListView): a click on a
// song loads it, a click on its state icon moves its attacca state on
// (plays, continue, skip), which the edit permission must allow.
class SongListController : public QmlController
{
    Q_OBJECT

public:
    // Wraps the view (not owned) and lists the player's songs.
    SongListController(QObject* view, std::shared_ptr<Interface> player, bool editPermission);
    ~SongListController() override;

    // Makes the loaded song's row current.
    void SelectLoadedSong(const std::string& songNumber);
    // Rereads every song's state; returns the rows whose state changed.
    std::vector<int> ReloadAttaccaStates();

    bool EditPermission() const { return editPermission_; }
    SongListModel* Model() const { return model_.get(); }

signals:
    void AttaccaStateChanged(std::string songNum, std::uint8_t state);

public slots:
    void ItemClicked_(int index);
    void AttaccaStateChanged_(QString songNumber);
    void OnAdminPermissionSet(bool admin);

private:
    std::vector<SongListItem> ReadSongs() const;
    std::optional<std::uint8_t> NextAttaccaState(const std::string& songNumber);

    std::shared_ptr<Interface> player_;
    std::unique_ptr<SongListModel> model_;
    bool editPermission_ = false;
};

} // namespace kivo::qt
