/*
 * Builds the main window and ties it to the player. A show load creates the player, the show model
 * and the controllers for timeline, editing, outputs and score, after taking down those of the
 * show before, since many of them hold the model or the player. Requests from the view, the menu
 * and OSC arrive as signals and are passed on to these objects. Player reports take the opposite
 * way: a static callback queues them to this object's thread, a coalescer paces them, and one
 * switch turns them into view properties, signals or controller calls.
 */
#include "musical_main_controller.h"

#include "about_window_controller.h"
#include "album_artwork_provider.h"
#include "checked_connect.h"
#include "frame_pacer.h"
#include "player_event_coalescer.h"
#include "responsive_menu_controller.h"

#include "kivo_networking_http/service_settings.h"
#include "app_settings.h"
#include "audio_manager_controller.h"
#include "changelog_manager_controller.h"
#include "changelog_versions.h"
#include "dialog_controller.h"
#include "dragged_region_clamp.h"
#include "edit_controller.h"
#include "edit_model.h"
#include "edit_tool_dispatch.h"
#include "export_manager.h"
#include "midi_manager_controller.h"
#include "mixer_controller.h"
#include "osc_manager_controller.h"
#include "osc_wiring.h"
#include "output_paths_manager_controller.h"
#include "output_routing.h"
#include "player_event_registrations.h"
#include "player_factory.h"
#include "score_view_controller.h"
#include "screen_fitted_minimum.h"
#include "show_manager.h"
#include "timeline_controller.h"

#include "kit/outside_text.h"
#include "kit/regular_file.h"
#include "kivo_core/current_show.h"
#include "kivo_core/directory.h"
#include "kivo_core/editor.h"
#include "kivo_core/errors.h"
#include "kivo_paths/user_data_paths.h"
#include "kivo_player_core/interface.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <utility>

namespace kivo::qt {

namespace {

const char* const kUpgradeToEditTitle = "Upgrade to Edit";
const char* const kUpgradeToEditMessage =
    "You have edit permissions on this license but the show data requires a newer version of the app. "
    "You can continue to play music, but you cannot edit until you upgrade to the latest version of the "
    "application.";
const char* const kErrorSettingAudioTitle = "Error Setting Audio";
const char* const kLoadingShowFailedTitle = "Loading Show Failed";
const char* const kLoadingSongFailedTitle = "Loading Song Failed";
const char* const kMidiManagerFailedTitle = "MIDI Manager Failed";
const char* const kOscManagerFailedTitle = "OSC Manager Failed";
// Also the id of the performance essentials dialog when that is shown at the start, so the two
// start-up notices share one id.
const char* const kRehearsalNoticeId = "ShowRehearsalNotice";
const char* const kRehearsalNoticeText =
    "Pel|lora is for REHEARSAL PURPOSES ONLY. If you are using Morven|hall for your performances, you will "
    "receive your access codes 30 days before your opening night. Edits made in Pel|lora will transfer "
    "automatically to Morven|hall.";
const char* const kGeneralSettingsFileName = "general_settings.kivo";
const char* const kAlbumArtworkFileName = "AlbumArtwork.jpg";
// An album image shown 75 pixels high: a cover is some hundred KB, a
// print-quality one of 3000 x 3000 pixels a few MB. Past this it is no album
// image, and reading it would hold the window.
constexpr std::uint64_t kMaxAlbumArtworkBytes = 16 * 1024 * 1024;
// The type numbers DialogController takes. ShowMessageDialog also compares against this one to
// choose between the holder's error and notice kinds.
constexpr int kErrorType = 0;
constexpr int kInformationType = 2;
const char* const kPerformanceEssentialsCheckbox = "I have completed the performance essentials steps.";

// Site and path are joined with nothing between them, so a path brings its own leading slash, as
// in "/support-center/". The text goes into the markup as it is.
std::string NoticeLink(const std::string& site, const std::string& path, const std::string& text)
{
    return "<a href=\"" + site + path + "\"><font color=\"#7fbfff\">" + text + "</font></a>";
}

// The site address comes from the settings: the links follow it.
std::string PerformanceEssentialsText(const std::string& site)
{
    return "Morven|hall is for PERFORMANCE PURPOSES ONLY.<br><br>Follow these "
        + NoticeLink(site, "/performance-essentials-steps/", "performance essentials steps")
        + ":<br><br>1. Download the latest version of Morven|hall.<br>2. Test your show in Morven|hall at least "
          "two weeks before opening night.<br>3. Make sure to click \"Share\" to back up your edits.<br>4. Use a "
          "hard-wired audio output.<br>5. Restart your computer before every performance.<br>6. Disconnect from "
          "the internet/Wi-Fi during performances.<br><br>For more information, check out the "
        + NoticeLink(site, "/support-center/", "KIVO Support Center") + ".";
}

// Hidden at first: the window is shown once its size fits its screen and
// the show load has given it its title.
QVariantMap InitialViewProperties(const kivo::PlayerFactory& product)
{
    return {
        {QStringLiteral("showAlbumArtImage"), product.showAlbumArtImage},
        {QStringLiteral("showFade"), product.showFade},
        {QStringLiteral("visible"), false},
    };
}

// A view that is not a window is left alone. No pointer to the new object is kept here; it is
// given the window it works on.
void FitToScreen(QObject* view)
{
    if (auto* window = qobject_cast<QWindow*>(view))
        new ScreenFittedMinimum(window);
}

// Shows the window when the show load leaves, however it leaves: a load that
// finds no show, or fails, still shows it.
class ShownOnLeaving
{
public:
    explicit ShownOnLeaving(QObject* view) : view_(view) {}
    ~ShownOnLeaving()
    {
        if (view_)
            view_->setProperty("visible", true);
    }
    // A copy would show the window when the copy went, which could be before the load is over.
    ShownOnLeaving(const ShownOnLeaving&) = delete;
    ShownOnLeaving& operator=(const ShownOnLeaving&) = delete;

private:
    // Becomes null if the view is destroyed during the load, and the destructor then has nothing
    // to show.
    QPointer<QObject> view_;
};

// A null object is passed over without a word, so callers hand in View() without testing it first.
void SetProperty(QObject* object, const char* name, const QVariant& value)
{
    if (object)
        CheckedSetProperty(object, name, value);
}

// The length is passed along, so a null character inside the text does not cut it short.
QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string ToUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Names from the show's files and the show table, as the window shows them.
QString Shown(const std::string& name)
{
    return FromUtf8(kit::outside_text::ForScreen(name));
}

} // namespace

// Builds the window and the parts that live as long as this controller, loads the show, then adds
// the about window and the menu, and connects them last. The OSC wiring is given a function rather
// than objects, so it gets whichever player and edit controller exist at the moment it asks. The
// product must not be null: the initializer list already reads from it.
MusicalMainController::MusicalMainController(QQmlApplicationEngine* engine, kivo::PlayerFactory* product,
                                             ReadOnlyQuery readOnlyQuery)
    : QmlController(engine, QUrl(QString::fromLatin1(kMainViewUrl)), nullptr, true,
                    InitialViewProperties(*product))
    , product_(product)
    , osc_(std::make_unique<OscWiring>(
          [this] { return OscWiring::Parts{player_, editController_.get(), userFolder_, showName_}; },
          product->oscEnable))
    , readOnlyQuery_(std::move(readOnlyQuery))
    , midiManager_(retiredManagers_)
    , oscManager_(retiredManagers_)
{
    FitToScreen(View());
    auto* window = qobject_cast<QQuickWindow*>(View());
    FramePacer::Install(window);
    // The frame length is worked out whenever the coalescer asks, so it follows the window to a
    // screen with another rate. Once the window is gone the pointer is null, and FrameMs answers
    // for 60 Hz, about 16.7 ms.
    playerReports_ = std::make_unique<PlayerEventCoalescer>(
        [this](notify::PlayerEventKind kind, int value, QString text) {
            DispatchPlayerEvent(kind, value, std::move(text));
        },
        [window = QPointer<QQuickWindow>(window)] { return FramePacer::FrameMs(window); });
    // The receiver is set before any event is registered, so a registered event has somewhere to
    // go. playerReports_ exists by now as well, because the posted calls hand their events to it.
    eventObserver_.SetCallbackFunc(&MusicalMainController::PlayerEventCallback, this);
    RegisterPlayerEvents(eventObserver_);
    ConnectOscWiring();
    CreateEditTools();
    // Made once and kept across shows. It has to exist before the first load, since
    // CreateOutputPaths uses it without a test.
    outputs_ = std::make_unique<OutputRouting>();
    connect(outputs_.get(), &OutputRouting::error, this, &MusicalMainController::onError);

    SetProperty(View(), "showMixer", product_->showMixer);
    SetProperty(View(), "showScore", product_->showScore);

    // Before the first show load, so that its callback and server take the
    // user's port and choice.
    osc_->ReadSettings(QDir(kivo::paths::UserDataBasePath()).filePath(product_->productKey));
    // LoadCurrentShow_ is not used here: a first load that fails throws out of the constructor to
    // its caller instead of opening a dialog.
    LoadCurrentShow();

    SetProperty(View(), "cornerLogoSource", product_->cornerLogoSource);
    if (QObject* aboutItem = View() ? View()->property("aboutWindow").value<QObject*>() : nullptr) {
        about_ = std::make_unique<AboutWindowController>(
            aboutItem, engine_, product_->versionString(), product_->aboutLogoSource,
            QStringLiteral(":/qt/qml/com/velmoraworks/") + product_->productKey
                + QStringLiteral("2_ui/resources/text/acknowledgements.txt"),
            product_->buildString());
    }
    if (QObject* menuItem = View() ? View()->property("menu").value<QObject*>() : nullptr) {
        menu_ = std::make_unique<ResponsiveMenuController>(menuItem, engine_, product_->showAudioManager,
                                                           product_->productName, product_->oscEnable,
                                                           product_->showPerformanceEssentials);
    }
    ConnectLinkFailures();

    // Opens ConnectSignals. The call made during the load above returned at once, because the menu
    // did not exist yet, so the call below makes the first connections.
    ready_.store(true);
    ConnectSignals();

    // Also serves a start without a current show, where LoadCurrentShow returned before it came to
    // starting the server.
    osc_->StartOscServer();

    // Hands the permission the show load decided to the view, the menu and
    // the edit page, now that they are connected.
    SetPermissions(permissions_);
    SetProperty(View(), "oscEnable", product_->oscEnable);
    osc_->ConnectPlayerOscCallback();

    // Without a show there is no player, and ApplyGeneralSettings uses player_ without testing it.
    if (!showModel_)
        return;

    // Comes before the notices because both hand settings_ to their dialogs, and the performance
    // essentials text takes the site for its links from there.
    ApplyGeneralSettings();
    ShowRehearsalNotice();
    ShowPerformanceEssentials(false);
}

// The shutdown runs inside a try because an exception that leaves a destructor ends the program. A
// failure is logged, and the steps after it are skipped.
MusicalMainController::~MusicalMainController()
{
    // Nothing the player calls back into may go before the player has
    // stopped: shut it down first, then stop the event relay.
    try {
        osc_->ReleaseCallbackPlayer();
        osc_->ReleaseServer();
        tools_.reset();
        if (player_ && !player_->IsStopped())
            player_->Stop();
        // Users go before what they use: versions_ works on the edit controller, and the edit
        // controller was built with a reference to the timeline.
        versions_.reset();
        editController_.reset();
        timeline_.reset();
        outputs_.reset();
        ShutDownPlayer();
    } catch (const std::exception& exception) {
        qWarning() << "Shutting the player down failed:" << exception.what();
    } catch (...) {
        qWarning() << "Shutting the player down failed.";
    }
    // Stands outside the try, so that the events are unregistered even when the shutdown above has
    // failed. An event delivered later would reach a destroyed object.
    eventObserver_.UnregisterAll();
}

// Runs a load whose failure is to be shown in a dialog. The version error is itself a
// std::exception, so its handler has to stand first; in the other order the general handler would
// take it and the advice about log formats would never appear.
void MusicalMainController::LoadCurrentShow_()
{
    try {
        LoadCurrentShow();
    } catch (const CL::ChangeLogVersionError& error) {
        onError(LoadingEditsFailedMessage(error), kLoadingEditsFailedTitle);
    } catch (const std::exception& error) {
        onError(error.what(), kLoadingShowFailedTitle);
    }
}

std::string MusicalMainController::LoadingEditsFailedMessage(const std::exception& error)
{
    // The error's own full stop is the sentence's: no "..".
    std::string text = error.what();
    // The loop takes a whole run of dots, so a text ending in "..." loses all three. The empty()
    // test protects back() when the error was nothing but dots.
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    // A newer application reads a newer format, never an older one.
    const auto* versionError = dynamic_cast<const CL::ChangeLogVersionError*>(&error);
    // An error of another type leaves versionError null and falls through to the second text, as
    // does a version error that is not about an older format.
    if (versionError && versionError->IsOlderFormat())
        return std::string("Loading show edits failed with the following error: ") + text
            + ". \n\nThe event log is in the format of an older version of the application, which this version "
              "cannot read. A newer version of the application cannot read it either.";
    return std::string("Loading show edits failed with the following error: ") + text
        + ". \n\nBecause the error is related to log versioning, you may be able to fix this issue by "
          "downloading the latest version of the application from the KIVO website.";
}

// Replaces the loaded show with the one marked as current in the product's user folder. The order
// is: close what works on the old show, look the new one up, title the window, release the old
// objects, create the new ones, decide the permission, then fill in artwork and score. An
// exception after ReleaseShow therefore finds the old show already gone, and it is left to the
// caller to report.
void MusicalMainController::LoadCurrentShow()
{
    // A tool never outlives the song, edit page and player it was made for.
    if (tools_)
        tools_->CloseAll();
    osc_->ReleaseServer();
    exporter_.reset();
    // Has to be a named object: an unnamed one would be destroyed at the end of this statement and
    // show the window before it has its title.
    const ShownOnLeaving shown(View());

    const QString productFolder = QDir(kivo::paths::UserDataBasePath()).filePath(product_->productKey);
    QDir folder(productFolder);
    if (!folder.exists())
        folder.mkpath(QStringLiteral("."));
    const std::string userFolder = ToUtf8(folder.absolutePath());
    kivo::MakeDirectoryIfNeeded(userFolder);

    // The folder name is UTF-8 text. u8path says so, which keeps names outside ASCII intact on
    // platforms where narrow paths use another encoding.
    currentShow_ = std::make_shared<kivo::CurrentShow>(std::filesystem::u8path(userFolder));
    const std::string showId = currentShow_->GetCurrentShowId();
    const std::map<std::string, ShowInfo> shows = currentShow_->GetShows();

    // Completed below to "Export - yyyy-MM-dd - show - customer". The date is the day of the load,
    // not of a later export.
    QString exportBaseName = QStringLiteral("Export - ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const auto entry = shows.find(showId);
    // Looked up before anything of the loaded show is torn down, so a show
    // that has gone leaves the loaded one playing.
    if (entry == shows.end())
        return;

    const ShowInfo& show = entry->second;
    const std::filesystem::path showFolder =
        std::filesystem::u8path(userFolder) / kivo::CurrentShow::GetShowFolder(show);
    // Kept as stored, for the OSC wiring and the exported report. The texts meant for the window
    // go through Shown instead.
    showName_ = FromUtf8(show.GetShowName());
    const QString shownNames = Shown(show.GetShowName()) + QStringLiteral(" - ") + Shown(show.GetCustomerName());
    exportBaseName += QStringLiteral(" - ") + shownNames;
    SetProperty(View(), "exportBaseName", exportBaseName);
    // Titled before it first shows, so that its title bar never carries the
    // view's default name.
    SetProperty(View(), "title", product_->productName + QStringLiteral(" - ") + shownNames);
    // Done here and not left to the guard above, which acts only at the end: the window is already
    // up with its title while the player and the controllers are being made.
    SetProperty(View(), "visible", true);
    showFolder_ = showFolder.u8string();
    userFolder_ = userFolder;

    // The user's choice to refuse OSC stands across show loads.
    ReleaseShow();
    CreateShowObjects();

    // Needs the new player, whose change log editor is asked, and the new timeline and edit
    // controller, which are given the answer. It therefore follows CreateShowObjects.
    UpdateEditPermission();
    osc_->StartOscServer();
    LoadAndDisplayAlbumArtwork_();
    CreateScoreView();

    ConnectSignals();
}

// Takes the show's objects down, users first and the player last. The order matters: the managers
// hold the show model, versions_ points to the edit controller, and the edit controller refers to
// the timeline. With nothing loaded each step finds its pointer empty, so the first load can call
// this too.
void MusicalMainController::ReleaseShow()
{
    // Its rows hold the show model, and with it the player.
    midiManager_.Release();
    oscManager_.Release();
    mixer_.reset();
    // OutputRouting itself stays; it only lets go of the show and is given the next one in
    // CreateOutputPaths.
    if (outputs_)
        outputs_->ReleaseShow();
    versions_.reset();
    if (editController_) {
        // Cuts the connections from this object's signals, such as AdminPermissionSet and
        // SignalAttaccaUpdate, before the controller is destroyed, so that none of them reaches it
        // halfway through its destruction.
        disconnect(this, nullptr, editController_.get(), nullptr);
        editController_.reset();
    }
    timeline_.reset();
    editModel_.reset();
    ShutDownPlayer();
}

// Shuts the player down once, by whichever route applies. The show model goes first; if it has no
// player afterwards, it has done the job. If there is no show model, or it still holds the player,
// player_ is shut down directly. Both ReleaseShow and the destructor end here, and a call with
// nothing loaded shuts nothing down.
void MusicalMainController::ShutDownPlayer()
{
    bool shutDown = false;
    if (showModel_) {
        showModel_->ShutdownPlayer();
        // Read before the model is reset below, since afterwards it can no longer be asked.
        shutDown = !showModel_->GetPlayer();
    }
    showModel_.reset();
    osc_->ReleaseCallbackPlayer();
    scoreView_.reset();
    osc_->ReleaseCallback();
    if (player_ && !shutDown)
        player_->Shutdown();
    player_.reset();
}

// The order follows what each part is built on: the show model on the player, the edit model on
// the show model, the timeline on all three, the edit controller on the timeline, and the change
// log versions on the edit controller. To be called after ReleaseShow, which has emptied all of
// these.
void MusicalMainController::CreateShowObjects()
{
    std::unique_ptr<Interface> player = product_->CreatePlayer(FromUtf8(showFolder_), osc_->CreatePlayerCallback());
    // Tested while still in a local variable: player_ stays null, as ReleaseShow left it, and the
    // slots that test it do nothing until another load succeeds.
    if (!player)
        throw std::runtime_error("No player core could be made for the show in \"" + showFolder_ + "\".");
    player_ = std::move(player);
    showModel_ = std::make_shared<kivo::ShowManager>(player_);
    // The timeline and edit page made below have not been built for any permission yet. This makes
    // the next SetAdminPermission rebuild their items even if the permission equals that of the
    // show before.
    permissionBuilt_ = false;
    // The callback had to exist first, as CreatePlayer takes it, so it learns its player only now.
    osc_->HandPlayerToCallback(player_);
    // Learned MIDI commands act from the start, not only once the MIDI
    // Manager has been opened.
    try {
        MidiManagerController::OpenFirstSourceIfNone(*player_);
    } catch (const std::exception& e) {
        // A failure goes to the standard output and the load continues: a show can be played
        // without a MIDI source.
        std::cout << MidiManagerController::kOpenFailedText << e.what() << std::endl;
    }
    editModel_ = std::make_shared<EditModel>(showModel_, product_->oscEnable);
    CreateTimeline();
    CreateEditController();
    CreateChangelogVersions();
    CreateOutputPaths();
}

void MusicalMainController::CreateOutputPaths()
{
    auto* window = qobject_cast<QQuickWindow*>(View());
    OutputRouting::Show show;
    show.engine = engine_;
    // The content item when the view is a window, the view itself when it is a plain item, and
    // null when it is neither.
    show.parent = window ? window->contentItem() : qobject_cast<QQuickItem*>(View());
    show.player = player_;
    show.showManager = showModel_;
    show.showFolder = showFolder_;
    // Looks editController_ up when called rather than now, so it stays usable when that
    // controller has been reset in the meantime.
    show.markChanged = [this] {
        if (editController_)
            editController_->MarkChangeLogChanged();
    };
    OutputPathsManagerController* paths = outputs_->LoadShow(std::move(show));
    connect(paths, &OutputPathsManagerController::AddOutputPathSignal, this, &MusicalMainController::onAddOutputhPath);
    connect(paths, &OutputPathsManagerController::RemoveOutputPathSignal, this,
            &MusicalMainController::onRemoveOutputhPath);
    if (paths->GetQmlObject())
        paths->SetVisible(false);
    outputs_->HandOverToPlayer();
}

void MusicalMainController::ShowOutputPaths_()
{
    outputs_->ShowOutputPaths();
}

void MusicalMainController::onAddOutputhPath(CL::OutputPath path)
{
    outputs_->AddPath(path);
}

void MusicalMainController::onRemoveOutputhPath(CL::OutputPath path)
{
    outputs_->RemovePath(path);
}

void MusicalMainController::ShowAudioManager_()
{
    try {
        auto* window = qobject_cast<QQuickWindow*>(View());
        AudioManagerController* manager =
            outputs_->ShowAudioManager(engine_, player_, window ? window->contentItem() : nullptr);
        connect(manager, &AudioManagerController::error, this, &MusicalMainController::onError);
        connect(manager, &AudioManagerController::audioSettingsUpdated, this,
                &MusicalMainController::onAudioSettingsUpdated);
        // Shown after its signals are connected, so that an error raised while it opens still gets
        // its dialog.
        manager->SetVisible(true);
    } catch (const std::exception& error) {
        onError(error.what(), AudioManagerController::kErrorTitle);
    }
}

void MusicalMainController::onAudioSettingsUpdated()
{
    // The pointer passed is null until ApplyGeneralSettings has opened the store.
    outputs_->ApplyAudioSettings(settings_.get());
}

// A missing or unreadable score is reported, it does not stop the load.
void MusicalMainController::CreateScoreView()
{
    // A view without a score control leaves scoreView_ null, as ShutDownPlayer left it, and the
    // player's page events are then dropped in DispatchPlayerEvent.
    QObject* scoreItem = View() ? View()->property("scoreControl").value<QObject*>() : nullptr;
    if (!scoreItem)
        return;
    scoreView_ = std::make_unique<ScoreViewController>(scoreItem, player_, currentShow_, engine_);
    connect(scoreView_.get(), &ScoreViewController::error, this, &MusicalMainController::onError);
    // Comes after the connection above, because a score that cannot be read is reported through
    // that error signal.
    scoreView_->LoadScorePages();
}

// The timeline must exist first, as the controller is given a reference to it. Without a timeline
// or an edit panel editController_ stays null, which the slots here test for. The connections
// carry no unique flag, since each call makes a new controller that has none yet.
void MusicalMainController::CreateEditController()
{
    QObject* editPanel = View() ? View()->property("editPanelControl").value<QObject*>() : nullptr;
    if (!editPanel || !timeline_)
        return;
    // The permissions passed here are still those from before this load; UpdateEditPermission
    // decides the new ones once all the show's objects exist.
    editController_ = std::make_unique<EditController>(engine_, showModel_, editModel_, player_, editPanel, *timeline_,
                                                       permissions_, product_->oscEnable);
    connect(editController_.get(), &EditController::EventItemChangedSignal, this,
            &MusicalMainController::onEventItemChanged);
    connect(editController_.get(), &EditController::MarkerItemChangedSignal, this,
            &MusicalMainController::onMarkerItemChanged);
    connect(editController_.get(), &EditController::information, this, &MusicalMainController::onInformation);
    connect(editController_.get(), &EditController::error, this, &MusicalMainController::onError);
    connect(editController_.get(), &EditController::EditButtonSignal, this, &MusicalMainController::onEditButton);
}

void MusicalMainController::CreateChangelogVersions()
{
    ChangelogVersions::Parts parts;
    parts.engine = engine_;
    parts.view = View();
    parts.currentShow = currentShow_;
    parts.showManager = showModel_;
    parts.editModel = editModel_;
    // A borrowed pointer, null for a view without an edit panel. The edit controller stays owned
    // here, so versions_ has to be reset before it.
    parts.editController = editController_.get();
    parts.showFolder = showFolder_;
    parts.productKey = product_->productKey;
    parts.productType = product_->productType;
    versions_ = std::make_unique<ChangelogVersions>(std::move(parts));
    connect(versions_.get(), &ChangelogVersions::information, this, &MusicalMainController::onInformation);
    connect(versions_.get(), &ChangelogVersions::error, this, &MusicalMainController::onError);
    connect(versions_.get(), &ChangelogVersions::SaveCompleted, this, &MusicalMainController::SaveCompleted);
    connect(versions_.get(), &ChangelogVersions::AttaccaUpdate, this, &MusicalMainController::SignalAttaccaUpdate);
}

bool MusicalMainController::HasUnsavedChanges() const
{
    return versions_ && versions_->HasUnsavedChanges();
}

bool MusicalMainController::GetLatestLocalChangelogVersion(std::uint8_t& major, std::uint8_t& minor) const
{
    // Set before anything can fail: with no show loaded the caller gets false and 0.0, not
    // whatever the variables held before.
    major = 0;
    minor = 0;
    return versions_ && versions_->GetLatestLocalVersion(major, minor);
}

QString MusicalMainController::GetLatestLocalChangelogName() const
{
    return versions_ ? versions_->GetLatestLocalName() : QString();
}

bool MusicalMainController::TouchChangelogFile(const QString& path)
{
    return ChangelogVersions::TouchFile(path);
}

// versions_ is null while no show is loaded. This and the other slots that forward to it then do
// nothing, so a menu entry or button pressed too early has no effect.
void MusicalMainController::ReloadCurrentSong()
{
    if (versions_)
        versions_->ReloadCurrentSong();
}

void MusicalMainController::onSaveButton()
{
    if (versions_)
        versions_->Save();
}

void MusicalMainController::onSaveAndUploadButton()
{
    if (versions_)
        versions_->SaveAndShare();
}

void MusicalMainController::GetLatestLogClicked_()
{
    if (versions_)
        versions_->GetLatest();
}

void MusicalMainController::ShowChangelogManager_()
{
    ChangelogManagerController* manager = versions_ ? versions_->CreateManager() : nullptr;
    if (!manager)
        return;
    connect(manager, &ChangelogManagerController::ChangelogLocalSelected, this,
            &MusicalMainController::ChangelogLocalSelected_);
    connect(manager, &ChangelogManagerController::ChangelogServerSelected, this,
            &MusicalMainController::ChangelogServerSelected_);
    connect(manager, &ChangelogManagerController::Closing, this, &MusicalMainController::ChangelogManagerClosing_);
    // Shown last, so that neither a selection nor the closing of the window can come before its
    // slot is connected.
    versions_->ShowManagerWindow();
}

void MusicalMainController::ShowMidiManager_()
{
    // Both are tested because a show model can be left without a player, which is also how
    // ShutDownPlayer tells that the model has shut it down.
    if (!showModel_ || !showModel_->GetPlayer())
        return;
    try {
        // Loaded again at each opening, inside the try, so that a settings file that cannot be
        // read is reported under the manager's title and no window opens.
        if (settings_)
            settings_->Load();
        auto* window = qobject_cast<QQuickWindow*>(View());
        QQuickItem* root = window ? window->contentItem() : qobject_cast<QQuickItem*>(View());
        // Each opening makes a new manager, so the connections below need no unique flag. The
        // parent item is chosen as in CreateOutputPaths.
        MidiManagerController* manager =
            midiManager_.Replace(std::make_unique<MidiManagerController>(engine_, showModel_, settings_, root));
        // Learned and cancelled commands arrive as player events. DispatchPlayerEvent turns them
        // into these two signals, which an open manager listens to.
        connect(this, &MusicalMainController::MidiLearned, manager, &MidiManagerController::MidiLearned);
        connect(this, &MusicalMainController::MidiUnlearned, manager, &MidiManagerController::MidiUnlearned);
        connect(manager, &MidiManagerController::error, this, &MusicalMainController::onError);
        manager->ShowWindow();
    } catch (const std::exception& e) {
        onError(e.what(), kMidiManagerFailedTitle);
    }
}

void MusicalMainController::ShowOscManager_()
{
    try {
        auto* window = qobject_cast<QQuickWindow*>(View());
        QQuickItem* root = window ? window->contentItem() : qobject_cast<QQuickItem*>(View());
        OscManagerController* manager = oscManager_.Replace(
            std::make_unique<OscManagerController>(engine_, osc_->GetSettings(), player_, root));
        // New settings go straight to the OSC wiring without passing through this controller; only
        // errors come here.
        connect(manager, &OscManagerController::oscSettingsUpdated, osc_.get(), &OscWiring::onOscSettingsUpdated_);
        connect(manager, &OscManagerController::error, this, &MusicalMainController::onError);
        manager->ShowWindow();
    } catch (const std::exception& e) {
        onError(e.what(), kOscManagerFailedTitle);
    }
}

void MusicalMainController::ChangelogLocalSelected_(int index)
{
    if (versions_)
        versions_->LocalSelected(index);
}

void MusicalMainController::ChangelogServerSelected_(int index)
{
    if (versions_)
        versions_->ServerSelected(index);
}

void MusicalMainController::ChangelogManagerClosing_()
{
    if (versions_)
        versions_->ReleaseManager();
}

// Events and markers sit in two lists that share one selection. Picking a row in one highlights it
// on the timeline and clears the other list; onMarkerItemChanged does the same the other way
// round.
void MusicalMainController::onEventItemChanged(EventInfoItem item)
{
    if (!timeline_ || !editController_)
        return;
    timeline_->HighlightEventItem(item);
    editController_->ClearMarkerListSelection();
}

void MusicalMainController::onMarkerItemChanged(MarkerInfoItem item)
{
    if (!timeline_ || !editController_)
        return;
    timeline_->HighlightMarkerItem(item);
    editController_->ClearEventListSelection();
}

// Moves an event to where it was dropped on the timeline. The region is first clamped with the
// start tick and length of the current song, then handed to the edit controller together with the
// flags for the two edges. An exception from any of these steps ends in a dialog.
void MusicalMainController::onKivoEditDragged(const cmn::KivoEvent* kivoEvent, int start, int end, bool adjustLeft,
                                              bool adjustRight)
{
    if (!kivoEvent || !player_ || !showModel_ || !editController_)
        return;
    // A copy: the refresh below rebuilds the item that holds the event.
    const cmn::KivoEvent event = *kivoEvent;
    try {
        const std::string song = player_->GetCurrentSongNumber();
        const DraggedRegion region = ClampDraggedRegion(start, end, adjustLeft, adjustRight,
                                                        showModel_->GetSongStartTickIndex(song),
                                                        showModel_->GetSongLength(song));
        const bool moved = editController_->onKivoMoveEvent(event, region.start, region.end, adjustLeft, adjustRight);
        // The second argument is true when the change log is not to be marked as changed. A
        // refused move thus rebuilds the items from the unmoved event without leaving an unsaved
        // change behind.
        editController_->RefreshAfterEdit({}, !moved);
    } catch (const std::exception& error) {
        onError(error.what(), "Edit Failed");
    }
}

// Handled like a press of the edit button. The slot is given no event, so it takes the one the
// edit model holds as selected.
void MusicalMainController::onEditDoubleClicked()
{
    if (editModel_)
        onEditButton(editModel_->GetSelectedEvent());
}

void MusicalMainController::onEditButton(const cmn::KivoEvent* kivoEvent)
{
    if (tools_)
        tools_->onEditButton(kivoEvent);
}

void MusicalMainController::onEditValueUpdated()
{
    // False lets the refresh mark the change log as changed: a value set in a tool is an edit,
    // unlike the rebuild in SetAdminPermission.
    if (editController_)
        editController_->RefreshAfterEdit({}, false);
}

void MusicalMainController::CreateEditTools()
{
    // The parts are collected when the dispatch asks for them, not now. At this point there is no
    // player, edit controller or settings yet, and after each show load the same dispatch finds
    // the new ones.
    tools_ = std::make_unique<EditToolDispatch>([this] {
        EditToolDispatch::Parts parts;
        parts.engine = engine_;
        auto* window = qobject_cast<QQuickWindow*>(View());
        parts.rootItem = window ? window->contentItem() : qobject_cast<QQuickItem*>(View());
        parts.player = player_;
        parts.editController = editController_.get();
        parts.product = product_;
        parts.dialogs = &dialog_;
        parts.dialogParent = View();
        parts.settings = settings_;
        return parts;
    });
    connect(tools_.get(), &EditToolDispatch::error, this, &MusicalMainController::onError);
    connect(tools_.get(), &EditToolDispatch::EditValueUpdated, this, &MusicalMainController::onEditValueUpdated);
}

// Called once from the constructor, without a unique flag. That is enough because osc_ is never
// replaced while this controller lives; a second call would run each slot twice per request. OSC
// requests end in the same slots as those from the view and the menu.
void MusicalMainController::ConnectOscWiring()
{
    OscWiring* osc = osc_.get();
    connect(osc, &OscWiring::error, this, &MusicalMainController::onError);
    connect(osc, &OscWiring::FadeRequested, this, &MusicalMainController::Fade_);
    connect(osc, &OscWiring::FadeToRequested, this, &MusicalMainController::FadeTo_);
    connect(osc, &OscWiring::NextMarkerRequested, this, &MusicalMainController::SeekNextMarkerRequested_);
    connect(osc, &OscWiring::PrevMarkerRequested, this, &MusicalMainController::SeekPrevMarkerRequested_);
    connect(osc, &OscWiring::NextBarRequested, this, &MusicalMainController::SeekNextBarRequested_);
    connect(osc, &OscWiring::PrevBarRequested, this, &MusicalMainController::SeekPrevBarRequested_);
    connect(osc, &OscWiring::PlayheadJumpRequested, this, &MusicalMainController::JumpPlayheadByTicks_);
    connect(osc, &OscWiring::IncomingNotice, this, &MusicalMainController::HighlightOscNotice);
    connect(osc, &OscWiring::OutgoingNotice, this, &MusicalMainController::HighlightOscOutgoingNotice);
}

void MusicalMainController::ConnectEditTools(Qt::ConnectionType unique)
{
    if (tools_)
        tools_->ConnectView(View(), unique);
}

void MusicalMainController::onKivoEditSelectedExternally(const cmn::KivoEvent* kivoEvent)
{
    if (!kivoEvent || !editController_)
        return;
    // A copy: the timeline's items go at its next rebuild.
    const cmn::KivoEvent event = *kivoEvent;
    // The event's code decides which list takes the selection: a marker goes to the marker list,
    // any other code to the event list. The opposite list is cleared before.
    if (event.code() == codes::kMarker) {
        editController_->ClearEventListSelection();
        editController_->onKivoMarkerSelectedExternally(event);
    } else {
        editController_->ClearMarkerListSelection();
        editController_->onKivoEditSelectedExternally(event);
    }
}

void MusicalMainController::CreateTimeline()
{
    QObject* timelineControl = View() ? View()->property("timelineControl").value<QObject*>() : nullptr;
    if (!timelineControl)
        return;
    // The address of permissions_ is passed along, so the member has to outlive the timeline; both
    // ReleaseShow and the destructor's body reset the timeline while it still exists.
    timeline_ = std::make_unique<TimelineController>(timelineControl, engine_, player_, showModel_, editModel_,
                                                     product_->showAudioFadeRegion, &permissions_,
                                                     product_->oscEnable);
    connect(timeline_.get(), &TimelineController::error, this, &MusicalMainController::onError);
    connect(timeline_.get(), &TimelineController::EditSelectedSignal, this,
            &MusicalMainController::onKivoEditSelectedExternally);
    connect(timeline_.get(), &TimelineController::EditDoubleClickedSignal, this,
            &MusicalMainController::onEditDoubleClicked);
    connect(timeline_.get(), &TimelineController::EditDraggedSignal, this,
            &MusicalMainController::onKivoEditDragged);
    // A click on the timeline empties the queue of OSC cues, as a change of song or a jump to a
    // bar does.
    connect(timeline_.get(), &TimelineController::timelineClicked, this, &MusicalMainController::onClearOscQueue);
}

// Decides whether the loaded show may be edited and passes the answer on through
// SetAdminPermission. A query given to the constructor takes the place of the editor's own
// read-only test. If the show is read-only, a dialog also tells the user why editing is off.
void MusicalMainController::UpdateEditPermission()
{
    if (!player_)
        return;
    try {
        CL::Editor* editor = player_->GetChangeLogEditor();
        const bool readOnly = readOnlyQuery_ ? readOnlyQuery_(*editor) : editor->ChangelogIsReadOnly();
        if (readOnly) {
            SetAdminPermission(false);
            onError(kUpgradeToEditMessage, kUpgradeToEditTitle);
        } else {
            SetAdminPermission(true);
        }
    } catch (...) {
        // An exception of any type from the block above ends with editing switched off and no
        // dialog, so a permission that could not be determined counts as none.
        SetAdminPermission(false);
    }
}

// Only the edit flag is stored in permissions_, by SetAdminPermission. The timeline is then given
// the set exactly as it was passed in.
void MusicalMainController::SetPermissions(Permissions permissions)
{
    SetAdminPermission(permissions.edit);
    if (timeline_)
        timeline_->SetPermissions(permissions);
}

void MusicalMainController::SetAdminPermission(bool admin)
{
    // The same permission again (the start hands the show load's one to the
    // view) leaves the items as they are: on the longest songs a rebuild
    // takes a second.
    const bool rebuild = !permissionBuilt_ || permissions_.edit != admin;
    // Overwritten only after rebuild was worked out above, since that compares the old value with
    // the new one.
    permissions_.edit = admin;
    permissionBuilt_ = true;
    if (timeline_)
        timeline_->SetPermissions(permissions_);
    // Directly: after a reload the new edit controller is not yet connected.
    if (editController_)
        emit editController_->AdminPermissionSet(admin);
    // The timeline was given the permission above, so the regions built here already follow it.
    if (rebuild && timeline_)
        timeline_->ResetRegions();
    // Without marking the change log changed; it rebuilds the timeline's
    // items.
    if (rebuild && editController_)
        editController_->RefreshAfterEdit({}, true);
    // Reaches the view and the menu once they are connected. An edit controller that is already
    // connected gets the value a second time here, after the direct signal above.
    emit AdminPermissionSet(admin);
}

// Sets the view's image from the show folder. A product without artwork, or no current show,
// leaves the view untouched. Otherwise there are two ends: the image is read and its address set,
// or the address is emptied and the image area hidden.
void MusicalMainController::LoadAndDisplayAlbumArtwork_()
{
    if (!product_->showAlbumArtImage || !currentShow_ || !currentShow_->HasCurrentShow())
        return;
    const QString showFolder = FromUtf8(currentShow_->GetDataFolder().u8string()) + QStringLiteral("/")
        + FromUtf8(kivo::CurrentShow::GetShowFolder(currentShow_->GetCurrentShowInfo()).u8string());
    const QString path = QDir(showFolder).filePath(QString::fromLatin1(kAlbumArtworkFileName));
    try {
        // Read here, through the reader every show file goes through: the
        // image would open a pipe or a device by its name and read it whole.
        const std::string image = kit::ReadRegularFile(std::filesystem::u8path(ToUtf8(path)), kMaxAlbumArtworkBytes);
        if (engine_) {
            // The bytes are handed to the engine's image provider and the view gets the address
            // under which it finds them. The return skips the hiding at the end, which serves a
            // failed read and a missing engine alike.
            SetProperty(View(), "albumArtImageUrl",
                        AlbumArtworkProvider::On(*engine_).Hold(QByteArray::fromStdString(image)));
            return;
        }
    } catch (const kit::FileReadError& failure) {
        // A show without artwork is an ordinary case and is noted for debugging only. A file that
        // exists but is refused is worth a warning.
        if (failure.kind() == kit::FileReadError::Kind::Missing)
            qDebug() << "Artwork file not found at:" << path;
        else
            qWarning().noquote() << "The album artwork" << path << "is not shown:" << failure.what();
    }
    SetProperty(View(), "albumArtImageUrl", QUrl());
    SetProperty(View(), "showAlbumArtImage", false);
}

// Wires the view, the menu and the edit page to this controller. It runs at the end of the
// constructor and after every completed show load, and does nothing until ready_ is set.
void MusicalMainController::ConnectSignals()
{
    QObject* view = View();
    if (!ready_.load() || !view)
        return;
    // Qt refuses a second connection between the same signal and slot under this flag, so a
    // repeated run adds only what is new, such as the edit controller of the latest show. Without
    // it one click would act twice after a second load. The flag does not work for lambdas, so a
    // connection added here needs a member function.
    const auto unique = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);

    // The view's transport, navigation, menu and edit-tool signals, the menu
    // controller's requests and the edit controller's signals reach their
    // slots here, with the same flag.
    CheckedConnect(this, SIGNAL(PlayStarted()), view, SIGNAL(playStarted()), unique);
    CheckedConnect(this, SIGNAL(Stopped()), view, SIGNAL(stopped()), unique);
    CheckedConnect(this, SIGNAL(Paused()), view, SIGNAL(paused()), unique);
    CheckedConnect(this, SIGNAL(Fading()), view, SIGNAL(fading()), unique);
    CheckedConnect(this, SIGNAL(JumpToBarResult(bool)), view, SIGNAL(jumpToBarResult(bool)), unique);
    // One signal feeds another here, and the view's close event is dropped on the way: listeners
    // to Closing learn that the window closes but cannot refuse it through this connection.
    CheckedConnect(view, SIGNAL(closing(QQuickCloseEvent*)), this, SIGNAL(Closing()), unique);
    CheckedConnect(this, SIGNAL(AdminPermissionSet(bool)), view, SIGNAL(setAdminPermission(bool)), unique);
    if (menu_) {
        connect(this, &MusicalMainController::AdminPermissionSet, menu_.get(),
                &ResponsiveMenuController::SetAdminPermission, unique);
        connect(menu_.get(), &ResponsiveMenuController::performanceEssentialsClicked, this,
                &MusicalMainController::performanceEssentialsClicked, unique);
        connect(menu_.get(), &ResponsiveMenuController::StopRequested, this, &MusicalMainController::Stop_, unique);
        connect(menu_.get(), &ResponsiveMenuController::PlayPauseRequested, this,
                &MusicalMainController::PauseToggleSlot_, unique);
        connect(menu_.get(), &ResponsiveMenuController::ContinuePlayRequested, this,
                &MusicalMainController::ContinuePlay_, unique);
        // Qt runs the slots of one signal in the order they were connected. These seeks therefore
        // have to be connected before the loop below adds the clearing of the queue.
        connect(menu_.get(), &ResponsiveMenuController::SeekNextMarkerRequested, this,
                &MusicalMainController::SeekNextMarkerRequested_, unique);
        connect(menu_.get(), &ResponsiveMenuController::SeekPrevMarkerRequested, this,
                &MusicalMainController::SeekPrevMarkerRequested_, unique);
        connect(menu_.get(), &ResponsiveMenuController::SeekNextBarRequested, this,
                &MusicalMainController::SeekNextBarRequested_, unique);
        connect(menu_.get(), &ResponsiveMenuController::SeekPrevBarRequested, this,
                &MusicalMainController::SeekPrevBarRequested_, unique);
        connect(menu_.get(), &ResponsiveMenuController::JumpToBarStartRequested, this,
                &MusicalMainController::JumpToBarStartRequested, unique);
        // After the seeks above: the queue of OSC cues goes once the seek is made.
        for (auto request : {&ResponsiveMenuController::JumpToBarStartRequested,
                             &ResponsiveMenuController::SeekNextMarkerRequested,
                             &ResponsiveMenuController::SeekPrevMarkerRequested,
                             &ResponsiveMenuController::SeekNextBarRequested,
                             &ResponsiveMenuController::SeekPrevBarRequested})
            connect(menu_.get(), request, this, &MusicalMainController::onClearOscQueue, unique);
        connect(menu_.get(), &ResponsiveMenuController::ZoomInRequested, this,
                &MusicalMainController::ZoomInRequested_, unique);
        connect(menu_.get(), &ResponsiveMenuController::ZoomOutRequested, this,
                &MusicalMainController::ZoomOutRequested_, unique);
        connect(menu_.get(), &ResponsiveMenuController::selectAllRequested, this,
                &MusicalMainController::onSelectAllRequested_, unique);
        connect(menu_.get(), &ResponsiveMenuController::saveRequested, this, &MusicalMainController::onSaveButton,
                unique);
        connect(menu_.get(), &ResponsiveMenuController::shareRequested, this,
                &MusicalMainController::onSaveAndUploadButton, unique);
        connect(menu_.get(), &ResponsiveMenuController::getLatestChangelogClicked, this,
                &MusicalMainController::GetLatestLogClicked_, unique);
        connect(menu_.get(), &ResponsiveMenuController::ViewPastLogsRequested, this,
                &MusicalMainController::ShowChangelogManager_, unique);
        connect(menu_.get(), &ResponsiveMenuController::midiCommandsClicked, this,
                &MusicalMainController::ShowMidiManager_, unique);
        connect(menu_.get(), &ResponsiveMenuController::audioManagerClicked, this,
                &MusicalMainController::ShowAudioManager_, unique);
        // For a product without OSC the menu request stays unconnected, so it cannot open a
        // manager.
        if (product_->oscEnable)
            connect(menu_.get(), &ResponsiveMenuController::oscManagerClicked, this,
                    &MusicalMainController::ShowOscManager_, unique);
    }
    ConnectEditPage(unique);
    ConnectEditTools(unique);
    CheckedConnect(view, SIGNAL(play()), this, SLOT(Play_()), unique);
    CheckedConnect(view, SIGNAL(stop()), this, SLOT(Stop_()), unique);
    CheckedConnect(view, SIGNAL(pause()), this, SLOT(PauseToggle_()), unique);
    CheckedConnect(view, SIGNAL(continueFlow()), this, SLOT(ContinueFlow_()), unique);
    CheckedConnect(view, SIGNAL(nextSong()), this, SLOT(NextSong_()), unique);
    CheckedConnect(view, SIGNAL(prevSong()), this, SLOT(PrevSong_()), unique);
    CheckedConnect(view, SIGNAL(exportChangelogClicked(QUrl)), this, SLOT(ExportChangelogRequested_(QUrl)), unique);
    CheckedConnect(view, SIGNAL(changelogManagerOpened()), this, SLOT(ShowChangelogManager_()), unique);
    CheckedConnect(view, SIGNAL(outputPathsOpened()), this, SLOT(ShowOutputPaths_()), unique);
    if (menu_) {
        connect(menu_.get(), &ResponsiveMenuController::ExportChangelogClicked, this,
                &MusicalMainController::ExportChangelogRequested_, unique);
    }
    CheckedConnect(view, SIGNAL(fade(int)), this, SLOT(Fade_(int)), unique);
    CheckedConnect(view, SIGNAL(jumpToBar(QString)), this, SLOT(JumpToBar_(QString)), unique);
    // FadeComplete is emitted on the player's thread. Because this object lives on another one,
    // the automatic connection queues the call, and FadeComplete_ runs where the other slots run.
    connect(this, &MusicalMainController::FadeComplete, this, &MusicalMainController::FadeComplete_, unique);
}

// Called once, from the constructor, for two objects that are kept across show loads. There is no
// unique flag, so a second call would open two dialogs for one failure.
void MusicalMainController::ConnectLinkFailures()
{
    if (about_)
        connect(about_.get(), &AboutWindowController::error, this, &MusicalMainController::onError);
    if (menu_)
        connect(menu_.get(), &ResponsiveMenuController::error, this, &MusicalMainController::onError);
}

// The edit controller is a new object after each show load, so these connections are made afresh
// every time, and those of the old one went with it. The last group links menu and edit page
// directly and is left out when there is no menu.
void MusicalMainController::ConnectEditPage(Qt::ConnectionType unique)
{
    EditController* edit = editController_.get();
    if (!edit)
        return;
    connect(this, &MusicalMainController::SignalAttaccaUpdate, edit, &EditController::TriggerAttaccaUpdate, unique);
    connect(edit, &EditController::AttaccaStateChanged, this, &MusicalMainController::onAttaccaStageChanged, unique);
    ConnectEditBar(unique);
    connect(this, &MusicalMainController::AdminPermissionSet, edit, &EditController::AdminPermissionSet, unique);
    if (!menu_)
        return;
    connect(edit, &EditController::UpdateUndoRedoState, menu_.get(), &ResponsiveMenuController::UpdateUndoRedoState,
            unique);
    connect(menu_.get(), &ResponsiveMenuController::UndoRequested, edit, &EditController::UndoRequested, unique);
    connect(menu_.get(), &ResponsiveMenuController::RedoRequested, edit, &EditController::RedoRequested, unique);
    connect(menu_.get(), &ResponsiveMenuController::DeleteRequested, edit, &EditController::DeleteRequested, unique);
}

void MusicalMainController::ConnectEditBar(Qt::ConnectionType unique)
{
    // Found by its object name among the view's children, unlike the parts that the view offers as
    // properties. Without a bar of that name, saving and sharing are still reachable from the
    // menu.
    QObject* editBar = View() ? View()->findChild<QObject*>(QStringLiteral("editBar")) : nullptr;
    if (!editBar)
        return;
    CheckedConnect(editBar, SIGNAL(saveButton()), this, SLOT(onSaveButton()), unique);
    CheckedConnect(editBar, SIGNAL(shareButton()), this, SLOT(onSaveAndUploadButton()), unique);
}

// Opens the settings store and passes the stored service address, volume and output device on. The
// first exception skips the settings that come after it and is reported; the show stays loaded.
void MusicalMainController::ApplyGeneralSettings()
{
    try {
        const QString path = GetGeneralSettingsPath();
        // Made before the test for the file, so that on a first run, with no file yet, the dialogs
        // and managers still get a store. The player then keeps its own volume and device.
        settings_ = std::make_shared<kivo::AppSettings>(kivo::AppSettings::OpenStore(path));
        if (!QFileInfo::exists(path))
            return;
        settings_->Load();
        // An empty address leaves the base address as it is instead of replacing it with nothing.
        const QString serviceUrl = settings_->GetWebServiceBaseUrl();
        if (!serviceUrl.isEmpty())
            kivo::networking::ServiceSettings::SetBaseUrl(ToUtf8(serviceUrl));
        // The volume first: a stored device that no longer opens is reported
        // and must not leave the volume behind.
        player_->SetVolume(settings_->GetDefaultVolume(), kivo_audio::Linear);
        const std::string device = ToUtf8(settings_->GetDefaultOutputDeviceString());
        player_->SetOutputDeviceUid(device.c_str());
    } catch (const std::exception& exception) {
        onError(exception.what(), kErrorSettingAudioTitle);
    }
}

QString MusicalMainController::GetGeneralSettingsPath() const
{
    // userFolder_ is filled in by a show load that has found its show, so the path is meaningful
    // only after that.
    return QDir(FromUtf8(userFolder_)).filePath(QString::fromLatin1(kGeneralSettingsFileName));
}

// The queued OSC cues go after each start or resume; a move elsewhere in
// the show empties the queue.
void MusicalMainController::Play_()
{
    if (!player_)
        return;
    player_->Play();
    osc_->PlayQueuedOscEvents();
}

void MusicalMainController::Stop_()
{
    if (player_)
        player_->Stop();
}

void MusicalMainController::ContinuePlay_()
{
    if (!player_)
        return;
    player_->Continue();
    osc_->PlayQueuedOscEvents();
}

// Gives the menu's request, which has no argument, a slot of the same shape. A pointer to
// PauseToggle_ would not carry a default value for its parameter.
void MusicalMainController::PauseToggleSlot_()
{
    PauseToggle_(false);
}

// One button for both directions. A player that is playing, or faded even if it no longer plays,
// is paused, and the queue of cues is left alone. One that is already paused or stopped is
// started, and the queued cues follow.
void MusicalMainController::PauseToggle_(bool fadeCompleted)
{
    if (!player_)
        return;
    if (!player_->GetIsPaused() && (player_->GetIsPlaying() || player_->GetIsFaded())) {
        player_->Pause(fadeCompleted);
        return;
    }
    player_->Play();
    osc_->PlayQueuedOscEvents();
}

void MusicalMainController::ContinueFlow_()
{
    if (!player_)
        return;
    // Leaving a vamp or repeat counts as a resume here, so the queued cues are played after it.
    player_->FlowControlExit();
    osc_->PlayQueuedOscEvents();
}

void MusicalMainController::NextSong_()
{
    if (!player_)
        return;
    player_->NextSong();
    osc_->onClearOscQueue();
}

void MusicalMainController::PrevSong_()
{
    if (!player_)
        return;
    player_->PrevSong();
    osc_->onClearOscQueue();
}

void MusicalMainController::onEnqueueOscCommand(CL::Osc osc, uint32_t delay)
{
    osc_->onEnqueueOscCommand(std::move(osc), delay);
}

void MusicalMainController::onClearOscQueue()
{
    osc_->onClearOscQueue();
}

const kivo::osc::OscSettings& MusicalMainController::GetOscSettings() const
{
    return osc_->GetSettings();
}

// This and the three slots below only seek. The menu's requests also empty the queue of OSC cues,
// through a second connection made in ConnectSignals; a request that comes from the OSC wiring
// runs the seek alone.
void MusicalMainController::SeekNextMarkerRequested_()
{
    if (showModel_)
        showModel_->GetPlayer()->SeekRight();
}

void MusicalMainController::SeekPrevMarkerRequested_()
{
    if (showModel_)
        showModel_->GetPlayer()->SeekLeft();
}

void MusicalMainController::SeekNextBarRequested_()
{
    if (showModel_)
        showModel_->GetPlayer()->SeekToNextMeasure();
}

void MusicalMainController::SeekPrevBarRequested_()
{
    if (showModel_)
        showModel_->GetPlayer()->SeekToPreviousMeasure();
}

namespace {

// Fade times arrive in milliseconds; the player takes seconds.
float FadeSeconds(int fadeTimeMs)
{
    // 2500 ms becomes 2.5 s. The division is done in double, so the fraction is kept before the
    // result is narrowed to float.
    return static_cast<float>(static_cast<double>(fadeTimeMs) / 1000.0);
}

} // namespace

// Fades out and moves on: the true in the callback lets FadeComplete_ go to the next song. A
// player that is not playing is left alone.
void MusicalMainController::Fade_(int fadeTimeMs)
{
    if (!player_ || !player_->GetIsPlaying())
        return;
    // Runs on the player's thread; the player is shut down before this
    // controller goes, so no callback outlives it.
    player_->Fade([this] { emit FadeComplete(true); }, FadeSeconds(fadeTimeMs));
}

// Fades to a level and stays in the song, since false is what FadeComplete_ receives. A target of
// 40 percent gives a gain of 0.4, 150 is held at 1.0 and a negative one at 0.0; a value that is
// not finite counts as full volume. Unlike Fade_, it also acts when nothing is playing.
void MusicalMainController::FadeTo_(int fadeTimeMs, double targetVolumerPercent)
{
    if (!player_)
        return;
    // The player takes the target as a gain factor of the output volume.
    const double gain = std::clamp(std::isfinite(targetVolumerPercent) ? targetVolumerPercent / 100.0 : 1.0, 0.0, 1.0);
    player_->FadeTo([this] { emit FadeComplete(false); }, FadeSeconds(fadeTimeMs), static_cast<float>(gain));
}

void MusicalMainController::FadeToStop_(int fadeTimeMs)
{
    if (!player_ || !player_->GetIsPlaying())
        return;
    // Stopped before the completion is posted, so that the completion never
    // sees a faded player and cues the next song instead.
    Interface* player = player_.get();
    // The callback captures a plain pointer. A shared one would make the player keep itself alive
    // for as long as it holds the callback.
    player_->Fade(
        [this, player] {
            player->Stop();
            emit FadeComplete(true);
        },
        FadeSeconds(fadeTimeMs));
}

// Ends the three kinds of fade. After Fade_ the player is still faded and the flag is true, so the
// next song is cued. After FadeToStop_ the flag is true too, but the player was stopped first.
// After FadeTo_ the flag is false. In each case the fade is then cancelled. As the call is queued,
// the player may be gone by the time it arrives, hence the test.
void MusicalMainController::FadeComplete_(bool gotoNextSong)
{
    if (!player_)
        return;
    if (player_->GetIsFaded() && gotoNextSong)
        player_->NextSong();
    player_->CancelFade();
}

// The queue is emptied whether or not the bar was found. The result goes back to the view through
// JumpToBarResult, so that it can tell the user about a bar that does not exist.
void MusicalMainController::JumpToBar_(QString barNum)
{
    if (!player_)
        return;
    const bool found = player_->SeekToBar(ToUtf8(barNum));
    osc_->onClearOscQueue();
    emit JumpToBarResult(found);
}

// Only starts the entry in the view. The bar number comes back later through the view's jumpToBar
// signal and is handled by JumpToBar_.
void MusicalMainController::JumpToBarStartRequested()
{
    if (View())
        QMetaObject::invokeMethod(View(), "startJumpToBar");
}

// A playing player is paused for the seek and started again; a paused or stopped one stays as it
// was. The player is called directly rather than through Play_, so the jump does not set off the
// queued OSC cues.
void MusicalMainController::JumpPlayheadByTicks_(int tickDelta)
{
    if (!player_)
        return;
    const bool wasPlaying = player_->GetIsPlaying();
    if (wasPlaying)
        player_->Pause(false);
    // A jump past either end stops there instead of wrapping around.
    const std::int64_t target = static_cast<std::int64_t>(player_->GetTickIndex()) + tickDelta;
    // The sum is made in 64 bits with a sign: from tick 100 a jump of -480 gives -380, which is
    // clamped to 0. In 32 unsigned bits the same sum would be 4294966916, far past the end.
    const auto tick = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(target, 0, std::numeric_limits<std::uint32_t>::max()));
    player_->Seek(tick);
    if (wasPlaying)
        player_->Play();
}

void MusicalMainController::ZoomInRequested_()
{
    InvokeTimelineFunction("zoomin");
}

void MusicalMainController::ZoomOutRequested_()
{
    InvokeTimelineFunction("zoomout");
}

// The arguments are wrapped in QVariant because that is the type an untyped QML parameter has for
// invokeMethod; a plain double or bool would not match the function. Both zoom directions get the
// same two values.
void MusicalMainController::InvokeTimelineFunction(const char* name)
{
    QObject* timeline = View() ? View()->property("timelineControl").value<QObject*>() : nullptr;
    if (timeline)
        QMetaObject::invokeMethod(timeline, name, Q_ARG(QVariant, QVariant(0.6)), Q_ARG(QVariant, QVariant(true)));
}

// Sets the view's selection to the audio range of the current song, in the player's ticks. The
// start and the end are set by two separate calls.
void MusicalMainController::onSelectAllRequested_()
{
    if (!player_ || !View())
        return;
    const std::string song = player_->GetCurrentSongNumber();
    const std::uint32_t start = player_->GetSongAudioStartTick(song);
    const std::uint32_t end = player_->GetSongAudioEndTick(song);
    QMetaObject::invokeMethod(View(), "setSelectionStart", Q_ARG(QVariant, QVariant::fromValue(start)));
    QMetaObject::invokeMethod(View(), "setSelectionEnd", Q_ARG(QVariant, QVariant::fromValue(end)));
}

void MusicalMainController::onAttaccaStageChanged(std::string songNum, std::uint8_t state)
{
    if (!player_)
        return;
    try {
        player_->SetAttacca(songNum, state);
    } catch (const std::exception& error) {
        // The song list moved its row on already: it shows the player's state again.
        if (editController_)
            editController_->TriggerAttaccaUpdate();
        onError(error.what(), "Edit Failed");
        return;
    }
    // Reached only when the player accepted the new state, because the error path returns before
    // it. A refused change leaves the log unmarked.
    if (editController_)
        editController_->MarkChangeLogChanged();
}

void MusicalMainController::performanceEssentialsClicked()
{
    ShowPerformanceEssentials(true);
}

void MusicalMainController::ExportChangelogRequested_(QUrl path)
{
    // A product without OSC listens on no port, whatever the settings say.
    kivo::osc::OscSettings osc = osc_->GetSettings();
    // Changes a local copy, so the wiring keeps its own settings as they are.
    osc.oscEnabled = osc.oscEnabled && product_->oscEnable;
    auto exporter = std::make_unique<ExportManager>(currentShow_, showModel_, player_, osc, showName_, path,
                                                    product_->productName);
    // Held as a member so that the exporter lives on after this slot returns. The next export
    // replaces it, and a show load drops it.
    exporter_ = std::move(exporter);
    try {
        exporter_->ExportReport();
    } catch (const std::exception& error) {
        onError(error.what(), "Export Failed");
    } catch (...) {
        onError("The event log report \"" + path.toString(QUrl::PreferLocalFile).toStdString() + "\" was not written.",
                "Export Failed");
    }
}

// Shown at the start and again on request from the menu. The text is the same; at the start the
// dialog also gets an id and two more flags set, while from the menu the id is empty and those
// flags are off.
void MusicalMainController::ShowPerformanceEssentials(bool fromMenu)
{
    if (!product_->showPerformanceEssentials)
        return;
    const std::string title = "Welcome to " + ToUtf8(product_->productName);
    const std::string site = settings_ ? ToUtf8(settings_->GetMakerWebSite()) : std::string();
    const std::string dialogId = fromMenu ? std::string() : std::string(kRehearsalNoticeId);
    // The dialog is made inside the function handed to the holder. The texts are captured by
    // value, so the function does not depend on this method's local variables.
    dialog_.Show(MessageDialogHolder::Kind::Notice, [this, title, site, dialogId, fromMenu] {
        return std::make_unique<DialogController>(PerformanceEssentialsText(site), title, kInformationType, View(),
                                                  engine_, settings_, false, dialogId, !fromMenu, true, !fromMenu,
                                                  kPerformanceEssentialsCheckbox);
    });
}

void MusicalMainController::ShowRehearsalNotice()
{
    if (!product_->showRehearsalNotice)
        return;
    const std::string title = "Welcome to " + ToUtf8(product_->productName);
    dialog_.Show(MessageDialogHolder::Kind::Notice, [this, title] {
        return std::make_unique<DialogController>(kRehearsalNoticeText, title, kInformationType, View(), engine_,
                                                  settings_, true, kRehearsalNoticeId, false, false, false,
                                                  "Acknowledge");
    });
}

// Errors and notices are kept apart in the holder by kind. Any type other than kErrorType counts
// as a notice.
void MusicalMainController::ShowMessageDialog(const std::string& message, const std::string& title, int type)
{
    const auto kind = type == kErrorType ? MessageDialogHolder::Kind::Error : MessageDialogHolder::Kind::Notice;
    dialog_.Show(kind, [this, message, title, type] {
        return std::make_unique<DialogController>(message, title, type, View(), engine_);
    });
}

void MusicalMainController::onInformation(std::string message, std::string title)
{
    ShowMessageDialog(message, title, kInformationType);
}

// The error signals of the controllers connected in this code all end here, as do the exceptions
// caught in the slots that report to the user.
void MusicalMainController::onError(std::string message, std::string title)
{
    ShowMessageDialog(message, title, kErrorType);
}

// The observer takes a plain function and a user pointer, so this has to be static. The pointer is
// the one given to SetCallbackFunc in the constructor.
void MusicalMainController::PlayerEventCallback(int id, int value, const char* text, void* user)
{
    if (user)
        static_cast<MusicalMainController*>(user)->PostPlayerEvent(id, value, text);
}

// Carries a player event over to this object's thread. Nothing in the view or the controllers is
// touched on the calling thread; the queued call does that later.
void MusicalMainController::PostPlayerEvent(int id, int value, const char* text)
{
    if (!View())
        return;
    // The text belongs to the caller and the queued call runs after this method has returned, so
    // it is copied now. A null text becomes an empty one.
    const QString copy = QString::fromUtf8(text ? text : "");
    // The controller is the context: a call still queued when the controller
    // goes is discarded with it, so none runs on a destroyed controller.
    QMetaObject::invokeMethod(
        this,
        [this, id, value, copy] {
            // An id that is no known kind is dropped before the cast, so the coalescer and the
            // switch behind it see declared kinds only.
            if (notify::IsPlayerEventId(id))
                playerReports_->Receive(static_cast<notify::PlayerEventKind>(id), value, copy.trimmed());
        },
        Qt::QueuedConnection);
}

// Handles an event at once, without the coalescer. An unknown id is ignored here as well.
void MusicalMainController::DispatchPlayerEvent(int id, int value, QString text)
{
    if (notify::IsPlayerEventId(id))
        DispatchPlayerEvent(static_cast<notify::PlayerEventKind>(id), value, std::move(text));
}

void MusicalMainController::DispatchPlayerEvent(notify::PlayerEventKind kind, int value, QString text)
{
    using notify::PlayerEventKind;
    // No default: a kind without its case fails the build (-Wswitch).
    switch (kind) {
    case PlayerEventKind::PlaybackStarted:
        emit PlayStarted();
        break;
    case PlayerEventKind::PlaybackStopped:
        emit Stopped();
        break;
    case PlayerEventKind::PlaybackPaused:
        emit Paused();
        break;
    case PlayerEventKind::PlaybackFading:
        emit Fading();
        break;
    case PlayerEventKind::StatusFlowControl:
        ShowFlowControl(value, text);
        break;
    case PlayerEventKind::Key:
        SetProperty(View(), "key", text);
        break;
    case PlayerEventKind::Tempo:
        SetProperty(View(), "tempo", text);
        break;
    case PlayerEventKind::Meter:
        SetProperty(View(), "meter", text);
        break;
    case PlayerEventKind::Transposition:
        SetProperty(View(), "transpose", QString::number(value, 10));
        break;
    case PlayerEventKind::TempoScale:
        SetProperty(View(), "tempoScale", text);
        break;
    case PlayerEventKind::BarBeat:
        // "bbbb bb": the bar in front, the beat at the end.
        SetProperty(View(), "beat", text.right(2));
        SetProperty(View(), "measure", text.left(4));
        break;
    case PlayerEventKind::Marker:
        if (editController_)
            editController_->UpdatePassedMarker(value);
        break;
    case PlayerEventKind::PageNum:
        if (scoreView_)
            scoreView_->SetCurrentPage(static_cast<unsigned int>(value));
        break;
    case PlayerEventKind::Playhead:
        if (timeline_)
            timeline_->SetPlayheadTick(value);
        break;
    case PlayerEventKind::SongTitle:
        // The title comes from the show's files and therefore goes through Shown, unlike the short
        // texts above, which are set as they arrive.
        SetProperty(View(), "songTitle", Shown(ToUtf8(text)));
        break;
    case PlayerEventKind::SongLoaded:
        OnSongLoaded(text);
        break;
    case PlayerEventKind::LearnedMIDICommand:
        // Three bytes packed into one number, the middle one split into its halves with the upper
        // half left in place: 0x05923C is sent on as 5, 0x90, 2 and 60.
        emit MidiLearned((value >> 16) & 0xFF, (value >> 8) & 0xF0, (value >> 8) & 0x0F, value & 0xFF);
        break;
    case PlayerEventKind::MIDICommandCanceled:
        emit MidiUnlearned(value);
        break;
    case PlayerEventKind::MidiNotification:
        HighlightMidiNotice();
        break;
    case PlayerEventKind::VampOn:
        HighlightContinueButton(true);
        break;
    case PlayerEventKind::VampOff:
        HighlightContinueButton(false);
        break;
    case PlayerEventKind::StatusVolume:
        // The volume arrives in thousandths of a percent: 75000 becomes 75.0.
        SetProperty(View(), "volumeLevelPercent", static_cast<double>(value) / 1000.0);
        break;
    case PlayerEventKind::Warning:
        ShowPlayerWarning(text);
        break;
    }
}

void MusicalMainController::ShowPlayerWarning(const QString& text)
{
    // A player already let go may still have a warning on its way: with no
    // show loaded it concerns nothing the user has open.
    if (!showModel_)
        return;
    try {
        showModel_->ShowPlayerWarning(ToUtf8(text));
    } catch (const std::exception& exception) {
        // Only logged: this runs from a queued call, and an exception must not get out into Qt's
        // event loop.
        qWarning() << "Showing the player's warning failed:" << exception.what() << text;
    }
}

void MusicalMainController::ShowFlowControl(int value, QString text)
{
    // This text is a request to clear the display. Emptied here, it also blanks the number and
    // brings back the default colour below.
    if (text == QLatin1String("ClearPickupBeat"))
        text.clear();
    SetProperty(View(), "flowControlLabel", text);
    // The number is shown only next to a label and only when it is not zero. Otherwise the view
    // gets an empty text, so that no stray 0 appears.
    SetProperty(View(), "flowControlValue",
                !text.isEmpty() && value != 0 ? QVariant(value) : QVariant(QString()));
    SetProperty(View(), "flowControlBackgroundColor", FlowControlColor(text));
}

// Looks for a keyword anywhere in the text, whatever its case: "Vamp 2x" contains "vamp" and gives
// #00BFFF. The first match in the table wins, so a text with both "skip" and "repeat" gets the
// colour of "skip". Without a match, as with an empty text, it is #333.
QString MusicalMainController::FlowControlColor(const QString& text)
{
    static const std::pair<const char*, const char*> kColors[] = {
        {"skip", "#6e3493"},
        {"repeat", "#DAA520"},
        {"vamp", "#00BFFF"},
        {"caesura", "#DC143C"},
    };
    const QString lower = text.toLower();
    for (const auto& [keyword, color] : kColors) {
        if (lower.contains(QLatin1String(keyword)))
            return QString::fromLatin1(color);
    }
    return QStringLiteral("#333");
}

void MusicalMainController::OnSongLoaded(const QString& songNumber)
{
    // Made on the song before: its bars are not this song's.
    if (tools_)
        tools_->CloseAll();
    // The edit page gets the song only when the timeline has taken it, so after a failure the user
    // sees one dialog and not two. The mixer below follows the song in either case.
    if (ForwardSongToTimeline(songNumber))
        ForwardSongToEditController(songNumber);
    if (!product_->showMixer || !View())
        return;
    auto* mixerView = View()->property("mixerControl").value<QObject*>();
    if (!mixerView)
        return;
    // Kept across the show's songs, so that the view keeps its delegates.
    if (mixer_ && mixer_->FollowSong(settings_))
        return;
    // The new controller takes the mixer view over before the old one goes.
    std::unique_ptr<MixerController> previous = std::move(mixer_);
    // mixer_ is empty while the new controller is made. If that throws, the old one goes as the
    // function is left and mixer_ stays null.
    mixer_ = product_->CreateMixerController(mixerView, engine_, player_, settings_);
    previous.reset();
}

void MusicalMainController::ForwardSongToEditController(const QString& songNumber)
{
    if (!editController_)
        return;
    try {
        editController_->OnSongLoaded(ToUtf8(songNumber));
    } catch (const std::exception& exception) {
        onError(exception.what(), kLoadingSongFailedTitle);
    }
}

// Returns false only when the timeline threw, after reporting it. A view without a timeline counts
// as success, since nothing has failed.
bool MusicalMainController::ForwardSongToTimeline(const QString& songNumber)
{
    if (!timeline_)
        return true;
    try {
        timeline_->OnSongLoaded(ToUtf8(songNumber));
        return true;
    } catch (const std::exception& exception) {
        onError(exception.what(), kLoadingSongFailedTitle);
        return false;
    }
}

void MusicalMainController::HighlightMidiNotice()
{
    InvokeBannerFunction("highlightMidiNotice");
}

void MusicalMainController::HighlightOscNotice()
{
    InvokeBannerFunction("highlightOscNotice");
}

void MusicalMainController::HighlightOscOutgoingNotice()
{
    InvokeBannerFunction("highlightOscOutgoingNotice");
}

// Stays as set until the opposite event comes: VampOn switches it on and VampOff off.
void MusicalMainController::HighlightContinueButton(bool on)
{
    SetProperty(View(), "highlightContinueButton", on);
}

// The function is looked up by name when called, so a misspelt name compiles and shows itself only
// as a warning at run time. It must take no arguments. A view without a banner ignores the call.
void MusicalMainController::InvokeBannerFunction(const char* name)
{
    QObject* banner = View() ? View()->property("statusBannerControl").value<QObject*>() : nullptr;
    if (banner)
        QMetaObject::invokeMethod(banner, name, Qt::AutoConnection);
}

} // namespace kivo::qt
