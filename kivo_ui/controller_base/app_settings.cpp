#include "app_settings.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace kivo {

namespace {
const QString kDefaultVolume = QStringLiteral("defaultVolume");
const QString kClickVolume = QStringLiteral("clickVolumeLinear");
const QString kOutputDevice = QStringLiteral("defaultOutputDeviceString");
const QString kMidiSource = QStringLiteral("currentMidiSourceName");
const QString kMakerWebSite = QStringLiteral("makerWebSite");
const QString kWebServiceBaseUrl = QStringLiteral("webServiceBaseUrl");
const QString kWebServiceMaxFileMiB = QStringLiteral("webServiceMaxFileMiB");
const QString kDialogsGroup = QStringLiteral("Dialogs");
} // namespace

AppSettings::AppSettings(std::unique_ptr<QSettings> store)
    : store_(std::move(store))
{
}

AppSettings::~AppSettings() = default;

std::unique_ptr<QSettings> AppSettings::OpenStore(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists() || (file.isFile() && file.size() <= kMaxFileBytes))
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (file.isFile())
        qWarning().noquote() << "The settings file" << path << "is" << file.size() << "bytes, more than the"
                             << kMaxFileBytes << "allowed; it is not read.";
    else
        qWarning().noquote() << "The settings file" << path << "is not a file; it is not read.";
    // No file name: a store in memory only.
    return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
}

bool AppSettings::Load()
{
    volume_ = store_->value(kDefaultVolume, fallbackVolume_).toDouble();
    clickVolume_ = store_->value(kClickVolume, fallbackClickVolume_).toDouble();
    outputDevice_ = store_->value(kOutputDevice, fallbackOutputDevice_).toString();
    midiSource_ = store_->value(kMidiSource, QString()).toString();
    return true;
}

bool AppSettings::Save()
{
    store_->setValue(kDefaultVolume, volume_);
    store_->setValue(kOutputDevice, outputDevice_);
    store_->setValue(kClickVolume, clickVolume_);
    store_->setValue(kMidiSource, midiSource_);
    return true;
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
    return store_->value(kMakerWebSite).toString();
}

QString AppSettings::GetWebServiceBaseUrl() const
{
    return store_->value(kWebServiceBaseUrl).toString();
}

quint64 AppSettings::GetWebServiceMaxFileMiB() const
{
    bool ok = false;
    const qulonglong mib = store_->value(kWebServiceMaxFileMiB).toString().trimmed().toULongLong(&ok);
    // Past 2^40 MiB the byte count would not fit 64 bits.
    return ok && mib <= (quint64(1) << 40) ? mib : 0;
}

void AppSettings::SetShowDialog(const QString& dialogKey, bool show)
{
    store_->beginGroup(kDialogsGroup);
    store_->setValue(dialogKey, QStringList{show ? QStringLiteral("true") : QStringLiteral("false")});
    store_->endGroup();
}

bool AppSettings::ShouldShowDialog(const QString& dialogKey) const
{
    store_->beginGroup(kDialogsGroup);
    const QStringList values = store_->value(dialogKey).toStringList();
    store_->endGroup();
    if (values.isEmpty())
        return true;
    return QVariant(values.first()).toBool();
}

} // namespace kivo
