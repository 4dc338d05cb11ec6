#pragma once

// The main window on the demo show installed with a web credential, and a
// real show_service on 127.0.0.1 that serves the same show (its key data,
// its director data and its change log 1.0).
#include "demo_service_writer.h"
#include "demo_show_writer.h"
#include "main_window_under_test.h"
#include "show_service_fixture.h"

#include "changelog_versions.h"
#include "dialog_controller.h"
#include "edit_controller.h"
#include "edit_model.h"
#include "musical_main_controller.h"

#include "kivo_core/change_log_file.h"
#include "kivo_networking_http/service_settings.h"
#include "kivo_player_core/interface.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQuickItem>

#include <functional>
#include <memory>

namespace fixture {

class SharedDemoShow
{
public:
    using Prepare = std::function<void(SharedDemoShow&)>;

    static constexpr const char* kServedShow = "main";

    // `prepare` runs after the show and its service folder are written and
    // before the service starts and the window loads the show.
    explicit SharedDemoShow(kivo::PlayerFactory* factory, const Prepare& prepare = {})
        : window_(std::make_unique<MainWindowUnderTest>(factory, MainWindowUnderTest::Show::None))
    {
        const std::string credential = kivo::demo::DemoServiceWriter::NewCredential();
        kivo::demo::DemoShowWriter::Install(Folder().UserDataFolder().toStdString(), credential);
        kivo::demo::DemoServiceWriter::Write(ShowFolder().toStdString(), ServedFolder().toStdString(), credential,
                                             kivo::demo::DemoShowWriter::showName,
                                             kivo::demo::DemoShowWriter::customerName);
        if (prepare)
            prepare(*this);
        startProblem_ = service_.Start();
        kivo::networking::ServiceSettings::SetBaseUrl(service_.BaseUrl().toStdString());
        if (startProblem_.isEmpty())
            Controller()->LoadCurrentShow_();
    }

    ~SharedDemoShow()
    {
        window_.reset();
        service_.Stop();
    }

    const QString& StartProblem() const { return startProblem_; }
    kivo::qt::MusicalMainController* Controller() const { return window_->Controller(); }
    kivo::qt::ChangelogVersions* Versions() const { return Controller()->GetChangelogVersions(); }
    const UserFolder& Folder() const { return window_->Folder(); }
    ShowServiceFixture& Service() { return service_; }

    QString ShowFolder() const { return Folder().ShowFolder(); }
    QString ServedFolder() const { return service_.RootFolder() + "/" + kServedShow; }
    QString ServedLogs() const { return ServedFolder() + "/logs"; }

    QStringList LocalLogs() const
    {
        return QDir(ShowFolder()).entryList({"*.logdata"}, QDir::Files, QDir::Name);
    }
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

    std::string LogVersion() const { return Controller()->GetPlayer()->GetLogVersion(); }
    bool NeedsSave() const { return Controller()->GetEditModel()->NeedsSave(); }
    bool NeedsUpload() const { return Controller()->GetEditModel()->NeedsUpload(); }
    // As an edit leaves it.
    void MarkEdited() const { Controller()->GetEditController()->MarkChangeLogChanged(); }

    QQuickItem* EditBarButton(const char* name) const
    {
        QObject* panel = Controller()->GetQmlObject()->property("editPanelControl").value<QObject*>();
        return panel ? panel->findChild<QQuickItem*>(name) : nullptr;
    }

    QString HeldTitle() const { return HeldProperty("title"); }
    QString HeldText() const { return HeldProperty("text"); }

private:
    QString HeldProperty(const char* name) const
    {
        const auto* dialog = Controller()->GetMessageDialogs().Current();
        const QObject* window = dialog ? dialog->GetQmlObject() : nullptr;
        return window ? window->property(name).toString() : QString();
    }

    ShowServiceFixture service_;
    std::unique_ptr<MainWindowUnderTest> window_;
    QString startProblem_;
};

} // namespace fixture
