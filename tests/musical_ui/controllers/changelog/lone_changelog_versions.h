#pragma once

// The change log's versions on their own inputs, without the main window:
// the demo show installed with a web credential, a real show_service on
// 127.0.0.1 serving the same show, and the show loaded as a show load makes
// it (player, show manager, edit model), without an edit page. What the
// window would show comes out as the versions' information and error.
#include "checked_call_guard.h"
#include "demo_service_writer.h"
#include "demo_show_writer.h"
#include "main_window_fixture.h"
#include "show_service_fixture.h"

#include "changelog_versions.h"
#include "edit_model.h"
#include "qml_engine_setup.h"
#include "show_manager.h"

#include "kivo_core/current_show.h"
#include "kivo_networking_http/service_settings.h"
#include "kivo_player_core/interface.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QQmlEngine>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fixture {

class LoneVersions
{
public:
    using Prepare = std::function<void(LoneVersions&)>;

    static constexpr const char* kServedShow = "main";

    // `prepare` runs after the show and its service folder are written and
    // before the service starts and the show loads.
    explicit LoneVersions(kivo::PlayerFactory& factory, const Prepare& prepare = {}) : factory_(factory)
    {
        const std::string credential = kivo::demo::DemoServiceWriter::NewCredential();
        kivo::demo::DemoShowWriter::Install(folder_.UserDataFolder().toStdString(), credential);
        kivo::demo::DemoServiceWriter::Write(ShowFolder().toStdString(), ServedFolder().toStdString(), credential,
                                             kivo::demo::DemoShowWriter::showName,
                                             kivo::demo::DemoShowWriter::customerName);
        kivo::qt::AddModuleImportPath(engine_);
        if (prepare)
            prepare(*this);
        startProblem_ = service_.Start();
        kivo::networking::ServiceSettings::SetBaseUrl(service_.BaseUrl().toStdString());
        if (startProblem_.isEmpty())
            Load();
    }

    ~LoneVersions()
    {
        Unload();
        service_.Stop();
    }

    LoneVersions(const LoneVersions&) = delete;
    LoneVersions& operator=(const LoneVersions&) = delete;

    // A show load: a new player on the show folder and the versions on it.
    void Load()
    {
        Unload();
        const std::string userFolder = folder_.UserDataFolder().toStdString();
        currentShow_ = std::make_shared<kivo::CurrentShow>(std::filesystem::u8path(userFolder));
        std::shared_ptr<Interface> player = factory_.CreatePlayer(ShowFolder(), nullptr);
        if (!player)
            throw std::runtime_error("no player for the demo show");
        showManager_ = std::make_shared<kivo::ShowManager>(player);
        editModel_ = std::make_shared<kivo::qt::EditModel>(showManager_, false);
        kivo::qt::ChangelogVersions::Parts parts;
        parts.engine = &engine_;
        parts.currentShow = currentShow_;
        parts.showManager = showManager_;
        parts.editModel = editModel_;
        parts.showFolder = ShowFolder().toStdString();
        parts.productKey = factory_.productKey;
        parts.productType = factory_.productType;
        versions_ = std::make_unique<kivo::qt::ChangelogVersions>(std::move(parts));
        const auto note = [this](std::string message, std::string title) {
            messages_.emplace_back(QString::fromStdString(title), QString::fromStdString(message));
        };
        QObject::connect(versions_.get(), &kivo::qt::ChangelogVersions::information, note);
        QObject::connect(versions_.get(), &kivo::qt::ChangelogVersions::error, note);
    }

    const QString& StartProblem() const { return startProblem_; }
    kivo::qt::ChangelogVersions* Versions() const { return versions_.get(); }
    Interface* Player() const { return showManager_ ? showManager_->GetPlayer().get() : nullptr; }
    const UserFolder& Folder() const { return folder_; }

    QString ShowFolder() const { return folder_.ShowFolder(); }
    QString ServedFolder() const { return service_.RootFolder() + "/" + kServedShow; }
    QString ServedLogs() const { return ServedFolder() + "/logs"; }

    QStringList LocalLogs() const { return QDir(ShowFolder()).entryList({"*.logdata"}, QDir::Files, QDir::Name); }
    QStringList ServedLogNames() const { return QDir(ServedLogs()).entryList({"*.logdata"}, QDir::Files, QDir::Name); }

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

    std::string LogVersion() const { return Player()->GetLogVersion(); }
    // The title and text of the last message, as the window would hold it.
    QString HeldTitle() const { return messages_.empty() ? QString() : messages_.back().first; }
    QString HeldText() const { return messages_.empty() ? QString() : messages_.back().second; }

private:
    void Unload()
    {
        versions_.reset();
        editModel_.reset();
        showManager_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // First, so that it sees the whole life of the versions.
    CheckedCallGuard checked_;
    kivo::PlayerFactory& factory_;
    UserFolder folder_;
    ShowServiceFixture service_;
    QQmlEngine engine_;
    std::shared_ptr<kivo::CurrentShow> currentShow_;
    std::shared_ptr<kivo::ShowManager> showManager_;
    std::shared_ptr<kivo::qt::EditModel> editModel_;
    std::unique_ptr<kivo::qt::ChangelogVersions> versions_;
    std::vector<std::pair<QString, QString>> messages_;
    QString startProblem_;
};

} // namespace fixture
