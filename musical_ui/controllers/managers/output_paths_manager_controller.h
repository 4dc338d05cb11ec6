#pragma once

#include "output_path_devices_file.h"
#include "output_paths_model.h"
#include "qml_controller.h"

#include "kivo_core/output_path.h"
#include "sfx/audio_devices.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class QQuickItem;

namespace kivo::qt {

// The "Output Paths" window: the show's named output paths, the device each
// plays on here (kept in the show folder's device file), and their creation,
// change and removal. Each path added, changed or about to go is announced.
class OutputPathsManagerController : public QmlController
{
    Q_OBJECT

public:
    static constexpr const char* kViewUrl = "qrc:/qt/qml/com/velmoraworks/musical_ui/qml/managers/OutputPathsWindow.qml";
    static constexpr const char* kDefaultDeviceName = "(default)";
    static constexpr const char* kSaveFailedTitle = "Saving Output Paths Failed";

    // The paths in the show's order; the device file of the show folder
    // gives each path its device on this machine.
    OutputPathsManagerController(const std::vector<CL::OutputPath>& outputPaths, const std::string& showFolder,
                                 QQmlEngine* engine, QQuickItem* parent);
    ~OutputPathsManagerController() override;

    static OutputPathDevicesFile::PathMap ReadOutputPathDevices(const std::string& path);
    static bool WriteOutputPathDevices(const std::string& path, const OutputPathDevicesFile::PathMap& paths);
    // Throws what the writer throws.
    void SaveOutputPathDevices();

    // The requested name, or with a blank and the number after the highest
    // that rows of that name carry.
    static std::string MakeUniquePathName(const std::vector<std::string>& names, const std::string& requested);
    std::string MakeUniquePathName(const std::string& requested) const;

    // Called by a receiver of the model's announcement that could not take
    // the change: the row goes back to what it was before.
    void RefuseChange() { refused_ = true; }

    std::shared_ptr<OutputPathsModel> GetModel() const { return model_; }
    const std::vector<kivo::audio::AudioDevice>& GetDevices() const { return devices_; }
    std::string GetDeviceFilePath() const;

signals:
    void Closing();
    void AddOutputPathSignal(const CL::OutputPath& path);
    void RemoveOutputPathSignal(const CL::OutputPath& path);

public slots:
    void onPathCreationRequest(QString pathName, QString pathDevice);
    void onPathChangeRequest(QString pathName, QString pathDeviceName);
    void onDeleteOutputPath();
    void onCloseWindow();

private:
    void ApplyDeviceFile();
    std::string DeviceIdOfName(const std::string& name) const;
    std::string DeviceNameOfId(const std::string& id) const;
    int CurrentRow() const;
    void SetCurrentRow(int row);
    void SaveAndReport();

    std::shared_ptr<OutputPathsModel> model_;
    std::vector<kivo::audio::AudioDevice> devices_;
    std::string showFolder_;
    bool refused_ = false;
};

} // namespace kivo::qt
