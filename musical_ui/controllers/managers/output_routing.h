#pragma once

#include "audio_manager_controller.h"
#include "controller_holder.h"
#include "retired_controllers.h"

#include "kivo_core/output_path.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class Interface;
class QQmlEngine;
class QQuickItem;

namespace kivo {
class AppSettings;
class ShowManager;
} // namespace kivo

namespace kivo::qt {

class OutputPathsManagerController;

// Where the player's sound goes: the Audio Manager dialog and its settings,
// and the show's output paths with the device each plays on here. Paths made,
// renamed or removed are change-log edits; a path's device belongs to this
// machine and only reaches the player's routing.
class OutputRouting : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kUpdateAudioFailedTitle = "Error Updating Audio Settings";
    static constexpr const char* kEditFailedTitle = "Edit Failed";

    struct Show
    {
        QQmlEngine* engine = nullptr;
        QQuickItem* parent = nullptr;
        std::shared_ptr<Interface> player;
        std::shared_ptr<kivo::ShowManager> showManager;
        std::string showFolder;
        // Marks the change log as needing saving and sharing.
        std::function<void()> markChanged;
    };

    OutputRouting();
    ~OutputRouting() override;

    // Makes the output paths window's controller for the loaded show.
    OutputPathsManagerController* LoadShow(Show show);
    void ReleaseShow();
    // Once the window's signals reach the player: every path's device.
    void HandOverToPlayer();
    OutputPathsManagerController* GetOutputPaths() const { return paths_.get(); }
    void ShowOutputPaths();

    // A new dialog replaces the one before.
    AudioManagerController* ShowAudioManager(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                             QQuickItem* parent);
    AudioManagerController* GetAudioManager() const { return audioManager_.Get(); }
    // The dialog's choice to the player and, when the device opened, to the
    // settings file.
    void ApplyAudioSettings(kivo::AppSettings* settings);

    void AddPath(const CL::OutputPath& path);
    void RemovePath(const CL::OutputPath& path);

signals:
    void error(std::string message, std::string title);

private:
    bool IsLogChange(const CL::OutputPath& path) const;
    void Refuse(const std::exception& failure);

    RetiredControllers retired_;
    ControllerHolder<AudioManagerController> audioManager_{retired_};
    std::shared_ptr<OutputPathsManagerController> paths_;
    Show show_;
};

} // namespace kivo::qt
