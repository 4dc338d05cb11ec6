#pragma once

// The main window on the demo show with OSC enabled in the product, its OSC
// settings file written before the window starts, on a port that is free.
#include "main_window_fixture.h"

#include "checked_call_guard.h"
#include "dialog_controller.h"
#include "musical_main_controller.h"
#include "osc_settings.h"
#include "osc_wiring.h"
#include "shared_qml_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QQmlApplicationEngine>
#include <QUdpSocket>

#include <functional>
#include <memory>

namespace fixture {

// Notes each fade-to target and lets the real player fade.
class FadeNotingPlayer : public CountingPlayer
{
public:
    using CountingPlayer::CountingPlayer;
    void FadeTo(std::function<void()> done, float seconds, float targetGain) override
    {
        lastFadeTarget = targetGain;
        CountingPlayer::FadeTo(std::move(done), seconds, targetGain);
    }
    std::atomic<float> lastFadeTarget{-1.0f};
};

class OscPlayerFactory : public QuietPlayerFactory
{
public:
    OscPlayerFactory() { oscEnable = true; }

    std::unique_ptr<Interface> CreatePlayer(const QString& showFolder,
                                            std::shared_ptr<kivo::PlayerOscCallback> oscCallback) override
    {
        ++created;
        lastCallback = oscCallback;
        kivo::player::PlayerOptions options;
        options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
        options.midi = std::make_unique<NoMidiInput>();
        auto player = std::make_unique<FadeNotingPlayer>(showFolder.toStdString(), dataDirectory().toStdString(),
                                                         std::move(oscCallback), std::move(options));
        last = player.get();
        return player;
    }

    FadeNotingPlayer* last = nullptr;
    std::weak_ptr<kivo::PlayerOscCallback> lastCallback;
};

// A UDP port nothing holds at this moment.
inline quint16 FreeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::AnyIPv4, 0))
        return 0;
    return probe.localPort();
}

// Whether something holds the port on every address, as the server binds it.
inline bool PortTaken(quint16 port)
{
    QUdpSocket probe;
    return !probe.bind(QHostAddress::Any, port);
}

class OscWindow
{
public:
    // settings: written to the settings file before the window starts;
    // none leaves the file out.
    OscWindow(kivo::PlayerFactory* factory, std::optional<kivo::osc::OscSettings> settings,
              const std::function<void(const UserFolder&)>& prepare = {})
    {
        folder_.InstallDemoShow();
        if (settings)
            settings->Write(SettingsPath().toStdString());
        if (prepare)
            prepare(folder_);
        controller_ = std::make_unique<kivo::qt::MusicalMainController>(&SharedQmlEngine(), factory);
    }

    ~OscWindow()
    {
        controller_.reset();
        ReleaseWindowLeftovers();
    }

    OscWindow(const OscWindow&) = delete;
    OscWindow& operator=(const OscWindow&) = delete;

    QString SettingsPath() const { return kivo::qt::OscWiring::SettingsPath(folder_.UserDataFolder()); }
    kivo::qt::MusicalMainController* Main() const { return controller_.get(); }
    kivo::qt::OscWiring* Osc() const { return controller_->GetOscWiring(); }
    const UserFolder& Folder() const { return folder_; }

    QString DialogTitle() const
    {
        const kivo::qt::DialogController* dialog = controller_->GetMessageDialogs().Current();
        const QObject* window = dialog ? dialog->GetQmlObject() : nullptr;
        return window ? window->property("title").toString() : QString();
    }

    QObject* Lamp() const
    {
        QObject* view = controller_->GetQmlObject();
        QObject* banner = view ? view->property("statusBannerControl").value<QObject*>() : nullptr;
        return banner ? banner->findChild<QObject*>(QStringLiteral("oscLamp")) : nullptr;
    }

private:
    // First, so that it sees the whole life of the window.
    CheckedCallGuard checked_;
    UserFolder folder_;
    std::unique_ptr<kivo::qt::MusicalMainController> controller_;
};

} // namespace fixture
