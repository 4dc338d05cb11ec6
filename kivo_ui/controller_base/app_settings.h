#pragma once

#include "settings_file.h"

#include <QObject>
#include <QString>

#include <memory>

namespace kivo {

// The user's general settings and the do-not-show-again choices of notices,
// kept in one INI file in the product's per-user folder.
class AppSettings : public QObject
{
    Q_OBJECT

public:
    // A handful of keys: far past this is no settings file.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    explicit AppSettings(std::unique_ptr<SettingsFile> store);
    // The INI store of the settings file at path, read through the
    // regular-file reader. A file past kMaxFileBytes or not a regular file (a
    // named pipe would block) is not read but logged: the settings are the
    // defaults, and what changes stays in memory, leaving the file as it was.
    static std::unique_ptr<SettingsFile> OpenStore(const QString& path);
    ~AppSettings() override;

    bool Load();
    // Writes the file anew, atomically; false when it could not.
    bool Save();

    double GetDefaultVolume() const;
    void SetDefaultVolume(double volume);
    double GetClickVolumeLinear() const;
    void SetClickVolumeLinear(double volume);
    const QString& GetDefaultOutputDeviceString() const;
    void SetDefaultOutputDeviceString(const QString& device);
    const QString& GetCurrentMidiSourceName() const;
    void SetCurrentMidiSourceName(const QString& source);

    // Address of the maker's web site, for links in notices; empty when not set.
    QString GetMakerWebSite() const;
    // Base address of the web service; empty when not set (the client's default then holds).
    QString GetWebServiceBaseUrl() const;
    // The largest show file a download accepts, in MiB; 0 when not set or not
    // a positive whole number (the client's default then holds).
    quint64 GetWebServiceMaxFileMiB() const;

    void SetShowDialog(const QString& dialogKey, bool show);
    bool ShouldShowDialog(const QString& dialogKey) const;

private:
    double fallbackVolume_ = 1.0;
    double fallbackClickVolume_ = 1.0;
    QString fallbackOutputDevice_;
    std::unique_ptr<SettingsFile> store_;
    double volume_ = 1.0;
    double clickVolume_ = 1.0;
    QString outputDevice_;
    QString midiSource_;
};

} // namespace kivo
