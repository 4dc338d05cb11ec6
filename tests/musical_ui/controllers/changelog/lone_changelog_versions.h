#pragma once

// The change log's versions on their own inputs, without the main window:
// the demo show installed with a web credential, a real show_service on
// 127.0.0.1 serving the same show, and the show loaded as a show load makes
// it (player, show manager, edit model), without an edit page. What the
// window would show comes out as the versions' information and error.
#include "checked_call_guard.h"
#include "served_demo_show.h"

#include "changelog_versions.h"
#include "edit_model.h"
#include "qml_engine_setup.h"
#include "show_manager.h"

#include "kivo_core/current_show.h"
#include "kivo_player_core/interface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlEngine>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fixture {

class LoneVersions : public ServedDemoShow
{
public:
    using Prepare = std::function<void(LoneVersions&)>;

    // `prepare` runs after the show and its service folder are written and
    // before the service starts and the show loads.
    explicit LoneVersions(kivo::PlayerFactory& factory, const Prepare& prepare = {}) : factory_(factory)
    {
        Install();
        kivo::qt::AddModuleImportPath(engine_);
        if (prepare)
            prepare(*this);
        startProblem_ = StartService();
        if (startProblem_.isEmpty())
            Load();
    }

    ~LoneVersions() override
    {
        Unload();
        StopService();
    }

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
    const UserFolder& Folder() const override { return folder_; }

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
    QQmlEngine engine_;
    std::shared_ptr<kivo::CurrentShow> currentShow_;
    std::shared_ptr<kivo::ShowManager> showManager_;
    std::shared_ptr<kivo::qt::EditModel> editModel_;
    std::unique_ptr<kivo::qt::ChangelogVersions> versions_;
    std::vector<std::pair<QString, QString>> messages_;
    QString startProblem_;
};

} // namespace fixture
