#pragma once

// The application as it starts for a user: the launcher on a temporary home
// and data folder holding a copy of a fixture show, with the product's
// configuration (silent players, no MIDI system) and a web service address
// where nothing listens.
#include "main_window_fixture.h"

#include "launcher.h"
#include "musical_main_controller.h"
#include "qml_engine_setup.h"

#include "kivo_networking_http/service_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QHostAddress>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace fixture {

class DesktopApp
{
public:
    // prepare may change the installed show before the application starts.
    using Prepare = std::function<void(const UserFolder& folder)>;

    explicit DesktopApp(const Prepare& prepare = {}, FixtureShow show = FixtureShow::Demo)
        : savedHome_(qgetenv("HOME"))
    {
        // The file dialogs start in the documents folder, found from HOME.
        qputenv("HOME", home_.path().toUtf8());
        folder_.Install(show);
        if (prepare)
            prepare(folder_);
        QSettings settings(QDir(folder_.UserDataFolder()).filePath(QStringLiteral("general_settings.kivo")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("webServiceBaseUrl"), DeadAddress());
        settings.sync();
        kivo::qt::AddModuleImportPath(*engine_);
        launcher_ = std::make_unique<kivo::qt::Launcher>(engine_.get(), std::make_unique<QuietPlayerFactory>());
    }

    ~DesktopApp()
    {
        launcher_.reset();
        engine_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kivo::networking::ServiceSettings::SetBaseUrl("");
        qputenv("HOME", savedHome_);
    }

    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    kivo::qt::Launcher* Launcher() const { return launcher_.get(); }
    kivo::qt::MusicalMainController* Main() const { return launcher_->GetMainController(); }
    QQuickWindow* MainWindow() const
    {
        return Main() ? qobject_cast<QQuickWindow*>(Main()->GetQmlObject()) : nullptr;
    }

private:
    // A loopback port that was free a moment ago.
    static QString DeadAddress()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
    }

    QByteArray savedHome_;
    QTemporaryDir home_;
    UserFolder folder_;
    std::unique_ptr<QQmlApplicationEngine> engine_ = std::make_unique<QQmlApplicationEngine>();
    std::unique_ptr<kivo::qt::Launcher> launcher_;
};

} // namespace fixture
