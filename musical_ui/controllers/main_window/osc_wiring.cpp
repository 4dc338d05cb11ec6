/*
 * Carries OSC between the network, the player and the main window. For incoming commands,
 * StartOscServer builds a bridge, connects its signals to this object and hands it to the server,
 * which then owns it. Outgoing cues from the player's callback reach onEnqueueOscCommand, which
 * executes them at once while the player plays and otherwise queues them for PlayQueuedOscEvents.
 * Player, show name and user folder are fetched through parts_ at each use, while settings_ is
 * kept here and gives the listen port to both the server and the callback.
 */
#include "osc_wiring.h"

#include "edit_controller.h"
#include "kivo_osc_callbacks.h"
#include "kivo_player_osc_callback.h"
#include "osc_server.h"

#include "kivo_core/editor.h"
#include "kivo_player_core/interface.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <stdexcept>
#include <utility>

namespace kivo::qt {

namespace {

constexpr std::int32_t kMaxPort = 65535;

// The bridge's target is a linear factor; the fade-to slot takes percent.
constexpr double kPercentPerLinear = 100.0;

} // namespace

// Without a settings file, incoming OSC starts as the product has it.
OscWiring::OscWiring(PartsSource parts, bool oscEnable)
    : parts_(std::move(parts)), oscEnable_(oscEnable), settings_(oscEnable, kivo::osc::OscSettings().oscListenPort)
{
}

OscWiring::~OscWiring()
{
    // The server owns the bridge, which was built with the player, so both go before the callback
    // gives up that same player.
    ReleaseServer();
    ReleaseCallbackPlayer();
}

QString OscWiring::SettingsPath(const QString& userFolder)
{
    return QDir(userFolder).filePath(QString::fromLatin1(kSettingsFileName));
}

QString OscWiring::CurrentSettingsPath() const
{
    return SettingsPath(QString::fromStdString(parts_().userFolder));
}

void OscWiring::ReadSettings(const QString& userFolder)
{
    const QString path = SettingsPath(userFolder);
    // An empty folder has to be ruled out first, since QDir takes an empty path as the working
    // directory and a file of that name there would be read. Without a file, settings_ keeps its
    // present values.
    if (!userFolder.isEmpty() && QFileInfo::exists(path))
        settings_.Read(path.toStdString());
}

void OscWiring::ReleaseServer()
{
    server_.reset();
}

void OscWiring::StartOscServer()
{
    if (!oscEnable_)
        return;
    // Two servers never exist side by side, which matters when the new one listens on the same
    // port as the old.
    server_.reset();
    const std::shared_ptr<Interface> player = parts_().player;
    try {
        StartServer(player);
    } catch (const std::exception& failure) {
        // StartServer can also throw after server_ is set, from one of its player calls, so the
        // reset makes every caught failure end without a server.
        server_.reset();
        emit error(failure.what(), kServerErrorTitle);
    }
}

// A null player is accepted: the server still starts, and only the calls that switch the player's
// own OSC processing are left out.
void OscWiring::StartServer(const std::shared_ptr<Interface>& player)
{
    if (!settings_.oscEnabled) {
        if (player)
            player->DoOscProcessing(false);
        return;
    }
    // Kept at 32 bits until the range check, because a direct cast to unsigned short would turn
    // 65536 into 0 and -1 into 65535. The limits 0 and 65535 themselves pass.
    const std::int32_t port = settings_.oscListenPort;
    // Never bound as its wrapped 16-bit value.
    if (port < 0 || port > kMaxPort) {
        throw std::runtime_error("Unable to bind to OSC server port " + std::to_string(port)
                                 + ": the port is outside 0 to 65535.");
    }
    auto bridge = std::make_unique<kivo::KivoOscCallbacks>(player, parts_().showName.toStdString());
    // Connected before the server takes the bridge, so the receivers are in place by the time the
    // server exists.
    ConnectBridge(bridge.get());
    server_ = std::make_unique<kivo::osc::OscServer>(settings_.ListenAddress(), static_cast<unsigned short>(port),
                                                     std::move(bridge));
    if (player) {
        player->SetOscControlDefaultPort(static_cast<unsigned short>(port));
        player->DoOscProcessing(true);
    }
}

// The cast is unchecked, so the argument must really be a KivoOscCallbacks.
void OscWiring::ConnectBridge(QObject* object)
{
    auto* bridge = static_cast<kivo::KivoOscCallbacks*>(object);
    connect(bridge, &kivo::KivoOscCallbacks::FadeRequested, this,
            [this](float fadeTime) { emit FadeRequested(static_cast<int>(fadeTime)); });
    // A target of 0.5 goes out as 50.0 percent. The fade time loses its fraction, so 1500.7
    // becomes 1500, and the bridge's third argument is not passed on.
    connect(bridge, &kivo::KivoOscCallbacks::FadeToRequested, this, [this](float fadeTime, float target, bool) {
        emit FadeToRequested(static_cast<int>(fadeTime), static_cast<double>(target) * kPercentPerLinear);
    });
    connect(bridge, &kivo::KivoOscCallbacks::Notification, this, &OscWiring::IncomingNotice);
    connect(bridge, &kivo::KivoOscCallbacks::RequestPlayQueudOscEvents, this, &OscWiring::PlayQueuedOscEvents);
    // The seek first, then the queue goes.
    connect(bridge, &kivo::KivoOscCallbacks::NextMarkerRequested, this, &OscWiring::NextMarkerRequested);
    // Qt calls the slots of one signal in the order they were connected, so the order of each such
    // pair of lines matters.
    connect(bridge, &kivo::KivoOscCallbacks::NextMarkerRequested, this, &OscWiring::onClearOscQueue);
    connect(bridge, &kivo::KivoOscCallbacks::PrevMarkerRequested, this, &OscWiring::PrevMarkerRequested);
    connect(bridge, &kivo::KivoOscCallbacks::PrevMarkerRequested, this, &OscWiring::onClearOscQueue);
    connect(bridge, &kivo::KivoOscCallbacks::PrevBarRequested, this, &OscWiring::PrevBarRequested);
    connect(bridge, &kivo::KivoOscCallbacks::PrevBarRequested, this, &OscWiring::onClearOscQueue);
    connect(bridge, &kivo::KivoOscCallbacks::NextBarRequested, this, &OscWiring::NextBarRequested);
    connect(bridge, &kivo::KivoOscCallbacks::NextBarRequested, this, &OscWiring::onClearOscQueue);
    // Unlike the marker and bar seeks, a jump leaves the queued cues in place.
    connect(bridge, &kivo::KivoOscCallbacks::PlayheadJumpRequested, this, &OscWiring::PlayheadJumpRequested);
}

std::shared_ptr<kivo::PlayerOscCallback> OscWiring::CreatePlayerCallback()
{
    callback_.reset();
    if (!oscEnable_)
        return nullptr;
    callback_ = std::make_shared<kivo::KivoPlayerOscCallback>(settings_.oscListenPort);
    ConnectPlayerOscCallback();
    return callback_;
}

void OscWiring::ConnectPlayerOscCallback()
{
    if (!callback_)
        return;
    // This method can be called again for the same callback; without the unique flag a second call
    // would deliver each cue twice. Qt can only detect duplicates for member function pointers,
    // not for lambdas.
    const auto unique = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
    connect(callback_.get(), &kivo::KivoPlayerOscCallback::enqueueOscCommand, this, &OscWiring::onEnqueueOscCommand,
            unique);
    connect(callback_.get(), &kivo::KivoPlayerOscCallback::OutgoingNotification, this, &OscWiring::OutgoingNotice,
            unique);
}

void OscWiring::HandPlayerToCallback(const std::shared_ptr<Interface>& player)
{
    if (callback_)
        callback_->SetPlayer(player);
}

void OscWiring::ReleaseCallbackPlayer()
{
    if (callback_)
        callback_->ClearPlayer();
}

void OscWiring::ReleaseCallback()
{
    if (callback_) {
        callback_->ClearPlayer();
        // The caller of CreatePlayerCallback may still share the callback after the reset below,
        // so its signals to this object are cut explicitly.
        disconnect(callback_.get(), nullptr, this, nullptr);
    }
    callback_.reset();
}

void OscWiring::onEnqueueOscCommand(CL::Osc osc, uint32_t delay)
{
    const std::shared_ptr<Interface> player = parts_().player;
    if (player && player->GetIsPlaying()) {
        if (callback_)
            callback_->ExecuteEvent(osc, delay);
        return;
    }
    // The delay is stored as 0, so a cue that came with a delay of 250 is executed without it when
    // the queue is played.
    queue_.push_back({osc, 0, player ? player->GetCurrentSongNumber() : std::string()});
}

void OscWiring::PlayQueuedOscEvents()
{
    if (!callback_)
        return;
    const std::shared_ptr<Interface> player = parts_().player;
    // The callback would drop them: they wait for playback instead.
    if (player && !player->GetIsPlaying())
        return;
    std::string current;
    std::string first;
    if (player) {
        current = player->GetCurrentSongNumber();
        const Interface::SongNameMap songs = player->GetSongNamesBySongNumber();
        if (!songs.empty())
            first = songs.begin()->first;
    }
    // Each record is copied and removed before it is executed, so the loop holds no reference into
    // queue_ if that call changes it. callback_ is tested again on each pass for the same reason.
    while (!queue_.empty() && callback_) {
        const QueuedOscCommand record = queue_.front();
        queue_.pop_front();
        // With songs "1" and "2" and "1" current, cues queued under "1" or under no song go out,
        // and one queued under "2" is dropped. With "2" current, the cue without a song is dropped
        // too. Without a player both names are empty, so only cues without a song match.
        if (record.songNumber == current || (record.songNumber.empty() && current == first))
            callback_->ExecuteEvent(record.osc, record.delay);
    }
}

void OscWiring::onClearOscQueue()
{
    queue_.clear();
}

void OscWiring::onOscSettingsUpdated_(kivo::osc::OscSettings newSettings, CL::NetworkPathVectorT& newNetworks)
{
    // The window does not show the listening address; it stays as set by hand.
    newSettings.oscListenAddress = settings_.oscListenAddress;
    try {
        const QString path = CurrentSettingsPath();
        if (!newSettings.Write(path.toStdString())) {
            // The settings apply all the same.
            emit error("The OSC settings could not be written to \"" + path.toStdString() + "\".",
                       kSettingsSaveFailedTitle);
        }
        const Parts parts = parts_();
        if (parts.player) {
            parts.player->GetChangeLogEditor()->UpdateNetworks(newNetworks);
            if (EditController* edit = parts.editController) {
                edit->ApplyChangeLogEdits();
                edit->RefreshAfterEdit({}, false);
            }
        }
    } catch (const std::exception& failure) {
        emit error(failure.what(), kSettingsSaveFailedTitle);
    }
    // Outside the try block, so the new settings also apply after a failed save or network update.
    // They must be stored before the restart, which reads port and address from settings_.
    settings_ = newSettings;
    StartOscServer();
}

} // namespace kivo::qt
