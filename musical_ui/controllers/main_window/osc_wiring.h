#pragma once

#include "osc_settings.h"

#include "kivo_core/event_kinds.h"
#include "kivo_core/network_path.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

class Interface;

namespace kivo {
class KivoPlayerOscCallback;
class PlayerOscCallback;
namespace osc {
class OscServer;
}
} // namespace kivo

namespace kivo::qt {

class EditController;

// The main window's OSC: the user's OSC settings, the server with its
// command bridge, the player's cue callback and the cues held back while
// the player does not play. Does nothing where the product leaves OSC off.
// What the commands ask of the window and every failure go out through its
// signals.
class OscWiring : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kSettingsFileName = "osc_settings.kivo";
    static constexpr const char* kServerErrorTitle = "OSC Server Error";
    static constexpr const char* kSettingsSaveFailedTitle = "OSC Settings Failed to Save";

    struct QueuedOscCommand
    {
        CL::Osc osc;
        std::uint32_t delay = 0;
        // The player's song when it was queued; empty without a player.
        std::string songNumber;
    };

    // What it works on, read again at every use: the player and the edit
    // page change with each show load.
    struct Parts
    {
        std::shared_ptr<Interface> player;
        // Refreshed when the settings change the show's networks.
        EditController* editController = nullptr;
        // Where the settings are written.
        std::string userFolder;
        // The show the commands must name.
        QString showName;
    };
    using PartsSource = std::function<Parts()>;

    OscWiring(PartsSource parts, bool oscEnable);
    ~OscWiring() override;

    // The settings file in that user folder, when there is one.
    void ReadSettings(const QString& userFolder);
    static QString SettingsPath(const QString& userFolder);
    const kivo::osc::OscSettings& GetSettings() const { return settings_; }

    // (Re)starts the server for the loaded show, or switches the player's
    // OSC processing off when the user turned OSC off. A failure is shown.
    void StartOscServer();
    void ReleaseServer();
    const kivo::osc::OscServer* GetServer() const { return server_.get(); }

    // The player's cue callback of the show load under way, made on the
    // listen port; none where the product leaves OSC off.
    std::shared_ptr<kivo::PlayerOscCallback> CreatePlayerCallback();
    void ConnectPlayerOscCallback();
    void HandPlayerToCallback(const std::shared_ptr<Interface>& player);
    // Before the player it was given shuts down.
    void ReleaseCallbackPlayer();
    void ReleaseCallback();
    kivo::KivoPlayerOscCallback* GetCallback() const { return callback_.get(); }

    const std::list<QueuedOscCommand>& GetQueue() const { return queue_; }

signals:
    void error(std::string message, std::string title);
    // The commands that came in.
    void FadeRequested(int fadeTimeMs);
    void FadeToRequested(int fadeTimeMs, double targetVolumePercent);
    void NextMarkerRequested();
    void PrevMarkerRequested();
    void NextBarRequested();
    void PrevBarRequested();
    void PlayheadJumpRequested(int ticks);
    // A message came in, or a cue went out.
    void IncomingNotice();
    void OutgoingNotice();

public slots:
    void onEnqueueOscCommand(CL::Osc osc, uint32_t delay);
    // Sends the cues queued for the current song once the player plays;
    // before that they stay queued.
    void PlayQueuedOscEvents();
    void onClearOscQueue();
    void onOscSettingsUpdated_(kivo::osc::OscSettings newSettings, CL::NetworkPathVectorT& newNetworks);

private:
    void StartServer(const std::shared_ptr<Interface>& player);
    void ConnectBridge(QObject* bridge);
    QString CurrentSettingsPath() const;

    PartsSource parts_;
    const bool oscEnable_;
    kivo::osc::OscSettings settings_;
    std::unique_ptr<kivo::osc::OscServer> server_;
    std::shared_ptr<kivo::KivoPlayerOscCallback> callback_;
    std::list<QueuedOscCommand> queue_;
};

} // namespace kivo::qt
