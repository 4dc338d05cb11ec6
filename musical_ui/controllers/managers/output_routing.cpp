/*
 * Ties the current show, its player and two windows together. LoadShow must come first: it stores
 * the show and builds the paths controller, after which HandOverToPlayer passes each path's device
 * to the player. AddPath and RemovePath carry single changes on to the player, and a failure there
 * travels back through Refuse, so that the controller restores its row. Failures caught here leave
 * as the error signal.
 */
#include "output_routing.h"

#include "app_settings.h"
#include "audio_manager_controller.h"
#include "output_paths_manager_controller.h"
#include "show_manager.h"

#include "kivo_core/editor.h"
#include "kivo_player_core/interface.h"

#include <QQuickItem>

#include <algorithm>
#include <vector>

namespace kivo::qt {

OutputRouting::OutputRouting() = default;

OutputRouting::~OutputRouting()
{
    ReleaseShow();
    audioManager_.Release();
}

OutputPathsManagerController* OutputRouting::LoadShow(Show show)
{
    // The former controller goes before show_ is overwritten, so it never lives beside the data of
    // the new show.
    ReleaseShow();
    show_ = std::move(show);
    std::vector<CL::OutputPath> outputPaths;
    if (show_.showManager && show_.showManager->GetEditor())
        outputPaths = show_.showManager->GetEditor()->GetOutputPaths();
    paths_ = std::make_shared<OutputPathsManagerController>(outputPaths, show_.showFolder, show_.engine,
                                                            show_.parent);
    connect(paths_.get(), &OutputPathsManagerController::error, this, &OutputRouting::error);
    return paths_.get();
}

void OutputRouting::ReleaseShow()
{
    // Cuts all receivers of the controller's signals, not just this object: whatever it emits
    // while closing, or while another owner keeps it alive, is no longer heard.
    if (paths_)
        disconnect(paths_.get(), nullptr, nullptr, nullptr);
    paths_.reset();
    show_ = Show{};
}

void OutputRouting::HandOverToPlayer()
{
    if (!paths_ || !show_.player)
        return;
    const auto model = paths_->GetModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const CL::OutputPath path = model->PathAt(row);
        show_.player->SetOutputPathDevice(path.GetId(), path.GetDeviceId());
    }
}

void OutputRouting::ShowOutputPaths()
{
    try {
        if (paths_)
            paths_->SetVisible(true);
    } catch (const std::exception& failure) {
        emit error(failure.what(), "Output Paths");
    }
}

AudioManagerController* OutputRouting::ShowAudioManager(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                                        QQuickItem* parent)
{
    return audioManager_.Replace(std::make_unique<AudioManagerController>(engine, std::move(player), parent));
}

void OutputRouting::ApplyAudioSettings(kivo::AppSettings* settings)
{
    AudioManagerController* manager = audioManager_.Get();
    if (!manager || !show_.player)
        return;
    try {
        // Both values are read before Stop, so a failure to read them leaves playback alone.
        const QString device = manager->GetOutputDeviceUid();
        const double volume = manager->GetOutputVolumeLinear();
        show_.player->Stop();
        std::string deviceFailure;
        // Caught separately, so that the volume is still set when the device is refused. In that
        // case nothing is saved, the volume included.
        try {
            show_.player->SetOutputDeviceUid(device.toUtf8().constData());
        } catch (const std::exception& failure) {
            deviceFailure = failure.what();
        }
        show_.player->SetVolume(volume, kivo_audio::Linear);
        // The settings keep the device that worked last.
        if (!deviceFailure.empty()) {
            emit error(deviceFailure, kUpdateAudioFailedTitle);
            return;
        }
        if (settings) {
            settings->SetDefaultVolume(volume);
            settings->SetDefaultOutputDeviceString(device);
            settings->Save();
        }
    } catch (const std::exception& failure) {
        emit error(failure.what(), kUpdateAudioFailedTitle);
    }
}

// A path the log does not hold yet, or holds under another name.
bool OutputRouting::IsLogChange(const CL::OutputPath& path) const
{
    // Without an editor there is nothing to compare with, so every path counts as a change.
    const CL::Editor* editor = show_.showManager ? show_.showManager->GetEditor() : nullptr;
    if (!editor)
        return true;
    const auto& logged = editor->GetOutputPaths();
    const auto same = std::find_if(logged.begin(), logged.end(),
                                   [&](const CL::OutputPath& p) { return p.GetId() == path.GetId(); });
    // The device is left out on purpose of the comparison: a logged "Main" that only moves to
    // another device gives false, while renaming it to "Foyer" gives true.
    return same == logged.end() || same->GetName() != path.GetName();
}

void OutputRouting::AddPath(const CL::OutputPath& path)
{
    if (!show_.player)
        return;
    try {
        // A change of device alone goes to the player but neither enters the log nor marks the
        // show as changed.
        if (IsLogChange(path)) {
            show_.player->onAddOutputhPath(path);
            if (show_.markChanged)
                show_.markChanged();
        }
        show_.player->SetOutputPathDevice(path.GetId(), path.GetDeviceId());
    } catch (const std::exception& failure) {
        Refuse(failure);
    }
}

void OutputRouting::RemovePath(const CL::OutputPath& path)
{
    if (!show_.player)
        return;
    try {
        // If this throws, the show is not marked as changed and the path's device stays assigned.
        show_.player->onRemoveOutputhPath(path);
        if (show_.markChanged)
            show_.markChanged();
        show_.player->RemoveOutputPathDevice(path.GetId());
    } catch (const std::exception& failure) {
        Refuse(failure);
    }
}

void OutputRouting::Refuse(const std::exception& failure)
{
    // Must run while the controller is still announcing, as it reads the flag right after. paths_
    // is null while LoadShow is constructing the controller.
    if (paths_)
        paths_->RefuseChange();
    emit error(failure.what(), kEditFailedTitle);
}

} // namespace kivo::qt
