#pragma once

// The demo show installed in a user folder with a web credential, and a real
// show_service on 127.0.0.1 that serves the same show (its key data, its
// director data and its change log 1.0): the change logs on both sides.
// What holds the user folder installs the show and starts the service.
#include "demo_service_writer.h"
#include "demo_show_writer.h"
#include "main_window_fixture.h"
#include "show_service_fixture.h"

#include "kivo_networking_http/service_settings.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>

namespace fixture {

class ServedDemoShow
{
public:
    static constexpr const char* kServedShow = "main";

    ServedDemoShow() = default;
    virtual ~ServedDemoShow() = default;
    ServedDemoShow(const ServedDemoShow&) = delete;
    ServedDemoShow& operator=(const ServedDemoShow&) = delete;

    virtual const UserFolder& Folder() const = 0;
    ShowServiceFixture& Service() { return service_; }

    QString ShowFolder() const { return Folder().ShowFolder(); }
    QString ServedFolder() const { return service_.RootFolder() + "/" + kServedShow; }
    QString ServedLogs() const { return ServedFolder() + "/logs"; }

    QStringList LocalLogs() const { return QDir(ShowFolder()).entryList({"*.logdata"}, QDir::Files, QDir::Name); }
    QStringList ServedLogNames() const { return QDir(ServedLogs()).entryList({"*.logdata"}, QDir::Files, QDir::Name); }

    // A change log of that version, written where `folder` says.
    static void WriteLog(const QString& folder, const QString& name, int major, int minor)
    {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write " + name.toStdString());
        file.write(ShowServiceFixture::LogJson(major, minor));
    }
    void WriteLocalLog(const QString& name, int major, int minor) const { WriteLog(ShowFolder(), name, major, minor); }
    void WriteServedLog(const QString& name, int major, int minor) const { WriteLog(ServedLogs(), name, major, minor); }
    void RemoveLocalLogs() const
    {
        for (const QString& name : LocalLogs())
            QFile::remove(QDir(ShowFolder()).filePath(name));
    }
    void RemoveServedLogs() const
    {
        for (const QString& name : ServedLogNames())
            QFile::remove(QDir(ServedLogs()).filePath(name));
    }

protected:
    // The show in the user folder and the same show in the service's.
    void Install()
    {
        const std::string credential = kivo::demo::DemoServiceWriter::NewCredential();
        fixture::InstallDemoShow(Folder().UserDataFolder(), credential);
        kivo::demo::DemoServiceWriter::Write(ShowFolder().toStdString(), ServedFolder().toStdString(), credential,
                                             kivo::demo::DemoShowWriter::showName,
                                             kivo::demo::DemoShowWriter::customerName);
    }
    // Starts the service and points the product at it; why it did not start,
    // or nothing.
    QString StartService()
    {
        const QString problem = service_.Start();
        kivo::networking::ServiceSettings::SetBaseUrl(service_.BaseUrl().toStdString());
        return problem;
    }
    void StopService() { service_.Stop(); }

private:
    ShowServiceFixture service_;
};

} // namespace fixture
