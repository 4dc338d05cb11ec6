/*
 * Keeps the volumes, output device and MIDI source in members between Load(), which fills them
 * from the store, and Save(), which puts them back and writes the file. The web service values and
 * the dialog choices bypass those members and go to the store directly. Load() has to come before
 * Save(), or the members' initial values replace what was stored.
 */
#include "app_settings.h"

#include <QSettings>
#include <QStringList>

namespace kivo {

namespace {
// These strings are the keys in the INI file; renaming one orphans the value users already have
// under it.
const QString kDefaultVolume = QStringLiteral("defaultVolume");
const QString kClickVolume = QStringLiteral("clickVolumeLinear");
const QString kOutputDevice = QStringLiteral("defaultOutputDeviceString");
const QString kMidiSource = QStringLiteral("currentMidiSourceName");
const QString kMakerWebSite = QStringLiteral("makerWebSite");
const QString kWebServiceBaseUrl = QStringLiteral("webServiceBaseUrl");
const QString kWebServiceMaxFileMiB = QStringLiteral("webServiceMaxFileMiB");
const QString kDialogsGroup = QStringLiteral("Dialogs");
} // namespace

AppSettings::AppSettings(std::unique_ptr<SettingsFile> store)
    : store_(std::move(store))
{
}

AppSettings::~AppSettings() = default;

std::unique_ptr<SettingsFile> AppSettings::OpenStore(const QString& path)
{
    return std::make_unique<SettingsFile>(path, kMaxFileBytes);
}

bool AppSettings::Load()
{
    // The fallback serves only for an absent key; text that is no number reads as 0.
    volume_ = store_->Store().value(kDefaultVolume, fallbackVolume_).toDouble();
    clickVolume_ = store_->Store().value(kClickVolume, fallbackClickVolume_).toDouble();
    outputDevice_ = store_->Store().value(kOutputDevice, fallbackOutputDevice_).toString();
    midiSource_ = store_->Store().value(kMidiSource, QString()).toString();
    return true;
}

bool AppSettings::Save()
{
    store_->Store().setValue(kDefaultVolume, volume_);
    store_->Store().setValue(kOutputDevice, outputDevice_);
    store_->Store().setValue(kClickVolume, clickVolume_);
    store_->Store().setValue(kMidiSource, midiSource_);
    // Setting values changes only the store; this call puts them in the file. A store in memory
    // only reports true here too.
    return store_->Write();
}

double AppSettings::GetDefaultVolume() const { return volume_; }
void AppSettings::SetDefaultVolume(double volume) { volume_ = volume; }
double AppSettings::GetClickVolumeLinear() const { return clickVolume_; }
void AppSettings::SetClickVolumeLinear(double volume) { clickVolume_ = volume; }
const QString& AppSettings::GetDefaultOutputDeviceString() const { return outputDevice_; }
void AppSettings::SetDefaultOutputDeviceString(const QString& device) { outputDevice_ = device; }
const QString& AppSettings::GetCurrentMidiSourceName() const { return midiSource_; }
void AppSettings::SetCurrentMidiSourceName(const QString& source) { midiSource_ = source; }

QString AppSettings::GetMakerWebSite() const
{
    return store_->Store().value(kMakerWebSite).toString();
}

QString AppSettings::GetWebServiceBaseUrl() const
{
    return store_->Store().value(kWebServiceBaseUrl).toString();
}

quint64 AppSettings::GetWebServiceMaxFileMiB() const
{
    bool ok = false;
    // Read as text and trimmed, so "512" gives 512, while "-5", "1.5" or an absent key leave ok
    // false and give 0.
    const qulonglong mib = store_->Store().value(kWebServiceMaxFileMiB).toString().trimmed().toULongLong(&ok);
    // Past 2^40 MiB the byte count would not fit 64 bits.
    return ok && mib <= (quint64(1) << 40) ? mib : 0;
}

void AppSettings::SetShowDialog(const QString& dialogKey, bool show)
{
    // The group stays on the shared store until endGroup(); left open, it would turn defaultVolume
    // into Dialogs/defaultVolume for later calls.
    store_->Store().beginGroup(kDialogsGroup);
    store_->Store().setValue(dialogKey, QStringList{show ? QStringLiteral("true") : QStringLiteral("false")});
    store_->Store().endGroup();
    // Written at once, without waiting for Save(); member values not yet saved are not part of it.
    store_->Write();
}

bool AppSettings::ShouldShowDialog(const QString& dialogKey) const
{
    store_->Store().beginGroup(kDialogsGroup);
    const QStringList values = store_->Store().value(dialogKey).toStringList();
    store_->Store().endGroup();
    // A dialog with no stored choice is shown.
    if (values.isEmpty())
        return true;
    return QVariant(values.first()).toBool();
}

} // namespace kivo
