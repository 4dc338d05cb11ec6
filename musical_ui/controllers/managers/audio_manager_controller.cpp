/*
 * Fills a QML dialog with the output devices and the player's settings, and turns OK into values
 * the owner can read. The device list is taken once, on construction, so the row the view reports
 * still matches devices_ when OK is pressed. On success audioSettingsUpdated goes out after
 * volume_ and deviceUid_ are set; on failure error goes out instead.
 */
#include "audio_manager_controller.h"

#include "checked_connect.h"

#include "kivo_player_core/interface.h"

#include <QQuickItem>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <stdexcept>
#include <string>

namespace kivo::qt {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

AudioManagerController::AudioManagerController(QQmlEngine* engine, std::shared_ptr<Interface> player,
                                               QQuickItem* parent)
    : QmlController(engine, QUrl(QString::fromLatin1(kViewUrl)), parent, true)
    , player_(std::move(player))
{
    const std::string current = player_ ? player_->GetOutputDeviceUid() : std::string();
    devices_ = kivo::audio::DeviceControlWin32().GetOutputDevices();

    QStringList names{QString::fromLatin1(kDefaultDeviceName)};
    int preselected = 0;
    // Row 0 is the default entry, so device i sits at row i + 1: a match at i = 2 preselects row
    // 3. With no player or no match, row 0 stays chosen.
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        names.append(FromUtf8(devices_[i].GetName()));
        if (!current.empty() && devices_[i].GetUid() == current)
            preselected = static_cast<int>(i) + 1;
    }
    // Volume 1.0 puts the slider at exp(0) = 1; 0.1 is -20 dB and gives exp(-0.8), about 0.45.
    openingVolume_ = player_ ? player_->GetVolume() : 1.0;

    if (QObject* view = GetQmlObject()) {
        CheckedSetProperty(view, "outputDeviceModel", names);
        // The slider's position for the volume: 25 ln(s) dB.
        CheckedSetProperty(view, "outputVolume", std::exp(std::log10(openingVolume_) * 20.0 / 25.0));
        CheckedSetProperty(view, "outputDeviceIndex", preselected);
        CheckedConnect(view, SIGNAL(okay()), this, SLOT(onOkayClicked_()));
    }
}

AudioManagerController::~AudioManagerController() = default;

void AudioManagerController::onOkayClicked_()
{
    try {
        SetVisible(false);
        volume_ = openingVolume_ < kSilentVolume ? 0.0 : openingVolume_;
        // Row 0 or a negative index yields an empty identifier; with two devices, 1 and 2 are
        // valid and 3 throws.
        const int index = GetQmlObject()->property("outputDeviceIndex").toInt();
        if (index > 0 && static_cast<std::size_t>(index) > devices_.size())
            throw std::out_of_range("The chosen audio device is not in the list of devices.");
        deviceUid_ = index > 0 ? FromUtf8(devices_[static_cast<std::size_t>(index) - 1].GetUid()) : QString();
    } catch (const std::exception& failure) {
        emit error(failure.what(), kErrorTitle);
        return;
    }
    emit audioSettingsUpdated();
}

} // namespace kivo::qt
