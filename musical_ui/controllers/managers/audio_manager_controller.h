#pragma once

#include "qml_controller.h"

#include "sfx/audio_devices.h"

#include <QString>

#include <memory>
#include <vector>

class Interface;
class QQuickItem;

namespace kivo::qt {

// The "Audio Manager" dialog: the machine's output devices with the player's
// own preselected. OK keeps the chosen device and the player's volume for the
// main window to apply.
class AudioManagerController : public QmlController
{
    Q_OBJECT

public:
    static constexpr const char* kViewUrl = "qrc:/qt/qml/com/velmoraworks/musical_ui/qml/managers/AudioManager.qml";
    static constexpr const char* kDefaultDeviceName = "(default)";
    static constexpr const char* kErrorTitle = "Error Configuring Audio";
    // Linear volumes below this count as silence.
    static constexpr double kSilentVolume = 0.00002;

    AudioManagerController(QQmlEngine* engine, std::shared_ptr<Interface> player, QQuickItem* parent);
    ~AudioManagerController() override;

    double GetOutputVolumeLinear() const { return volume_; }
    QString GetOutputDeviceUid() const { return deviceUid_; }

signals:
    void audioSettingsUpdated();

public slots:
    void onOkayClicked_();

private:
    std::shared_ptr<Interface> player_;
    std::vector<kivo::audio::AudioDevice> devices_;
    // The player's volume when the dialog opened: the dialog shows no volume
    // control, so OK hands it back as it was.
    double openingVolume_ = 1.0;
    double volume_ = 0.0;
    QString deviceUid_;
};

} // namespace kivo::qt
