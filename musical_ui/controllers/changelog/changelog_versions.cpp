/*
 * Saves, shares, fetches and loads versions of a show's change log, kept as files in the show
 * folder and as records of the web service. A local save raises the minor number; a share opens a
 * new major version and withdraws it when the upload fails. Loading another version goes through
 * AfterUnsavedEdits, which runs the load at once or holds it in pendingLoad_ until the prompt is
 * answered. Service work runs through ServiceWait while RequestShown marks the edit panel. Entry
 * methods turn exceptions into error signals.
 */
#include "changelog_versions.h"

#include "changelog_list_model.h"
#include "changelog_manager_controller.h"
#include "edit_controller.h"
#include "edit_model.h"
#include "service_wait.h"
#include "show_manager.h"
#include "timeline_edit_controller.h"
#include "unsaved_edits_prompt.h"

#include "kivo_core/current_show.h"
#include "kivo_core/editor.h"
#include "kivo_core/file_version.h"
#include "kivo_core/hex.h"
#include "kivo_networking_http/kivo_downloader.h"
#include "kivo_networking_http/network_api_interface.h"
#include "kivo_networking_http/protocol.h"
#include "kivo_networking_http/service_settings.h"
#include "kivo_networking_http/upload_changelog.h"
#include "kivo_player_core/interface.h"
#include "kivo_security/key_data_file.h"

#include <QDateTime>
#include <QFile>
#include <QMetaObject>

#include <algorithm>

#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kivo::qt {

namespace {

using kivo::networking::NetworkApiInterface;

// The largest number a std::uint8_t version part can hold. Saving stops at minor 255 and sharing
// at major 255, as the next number would wrap to 0.
constexpr std::uint8_t kLastVersionPart = 255;

const char* const kSaveCompleteTitle = "Save Complete";
const char* const kSaveCompleteMessage =
    "These changes are only saved locally and are NOT distributed to your cast. We always recommend sharing "
    "changes when possible.";
const char* const kServerErrorTitle = "Server Error on Share";
const char* const kServerErrorMessage = "Failed to get current log on server. Check internet connectivity?";
const char* const kShareCompleteTitle = "Share Complete";
const char* const kShareCompleteMessage = "Your edits are now available in Pel|lora and Morven|hall.";
const char* const kUploadFailedMessage = "The edits failed to upload. Upload returned an error.";

// The change-log files directly in the folder with the version their name
// gives, in directory order; names that do not give one are left out.
std::vector<std::pair<std::string, cmn::FileVersion>> VersionedFiles(const std::string& folder)
{
    // Collected into a list before the callers act on it, so a caller may change the folder while
    // it goes through the result.
    std::vector<std::pair<std::string, cmn::FileVersion>> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder))) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().u8string();
        if (const auto version = cmn::FileVersion::FromFileName(name))
            files.emplace_back(name, *version);
    }
    return files;
}

// The longest one request to the web service may take.
double RequestBoundSeconds()
{
    // Connecting and answering may each take the timeout: 5000 ms gives 10 seconds.
    return 2.0 * kivo::networking::ServiceSettings::TimeoutMs() / 1000.0;
}

// The edit panel shows the request from here until End or the scope's end.
class RequestShown
{
public:
    // A null edit controller is accepted; the request then runs without being shown.
    RequestShown(EditController* editController, double seconds) : editController_(editController)
    {
        if (editController_)
            editController_->ShowServiceRequest(seconds);
    }
    ~RequestShown() { End(); }
    // A copy would end the same request a second time.
    RequestShown(const RequestShown&) = delete;
    RequestShown& operator=(const RequestShown&) = delete;

    // Called early where a message follows, so that the panel is released before the message
    // appears. Clearing the pointer makes a second End, the destructor's included, do nothing.
    void End()
    {
        if (editController_)
            editController_->EndServiceRequest();
        editController_ = nullptr;
    }

private:
    EditController* editController_;
};

bool HasLocalVersion(const std::string& folder, const cmn::FileVersion& version)
{
    for (const auto& [name, fileVersion] : VersionedFiles(folder))
        if (fileVersion == version)
            return true;
    return false;
}

} // namespace

ChangelogVersions::ChangelogVersions(Parts parts)
    : parts_(std::move(parts))
{
}

ChangelogVersions::~ChangelogVersions() = default;

// Puts the prefix before the exception's own text, so a prefix has to end in a space.
void ChangelogVersions::Report(const std::exception& failure, const char* title, const std::string& prefix)
{
    emit error(prefix + failure.what(), title);
}

// Looks the show up by its id at each call. It throws when the entry is gone, which stops a share
// or download before anything is written or requested.
std::string ChangelogVersions::CurrentCredential() const
{
    const auto& shows = parts_.currentShow->GetShows();
    const auto entry = shows.find(parts_.currentShow->GetCurrentShowId());
    if (entry == shows.end())
        throw std::runtime_error("The current show is not installed any more.");
    return entry->second.GetCredential();
}

bool ChangelogVersions::HasUnsavedChanges() const
{
    // Without an edit controller or an edit model there is nothing to lose, and a load goes ahead
    // unasked.
    return parts_.editController && parts_.editModel && parts_.editModel->NeedsSave();
}

// Gives the highest version in the folder: 1.4 and 1.12 give 1.12, since the parts compare as
// numbers. With no versioned file it returns false and the two outputs hold the parts of a default
// FileVersion.
bool ChangelogVersions::GetLatestLocalVersion(std::uint8_t& major, std::uint8_t& minor) const
{
    cmn::FileVersion best;
    bool found = false;
    for (const auto& [name, version] : VersionedFiles(parts_.showFolder)) {
        // The first file is taken whatever its version, so found and best are set together.
        if (!found || version > best)
            best = version;
        found = true;
    }
    major = best.major;
    minor = best.minor;
    return found;
}

QString ChangelogVersions::GetLatestLocalName() const
{
    cmn::FileVersion best;
    std::string bestName;
    for (const auto& [name, version] : VersionedFiles(parts_.showFolder)) {
        // With >= the later of two files with the same version wins, in directory order, which is
        // not sorted. No versioned file gives an empty name.
        if (version >= best) {
            best = version;
            bestName = name;
        }
    }
    return QString::fromStdString(bestName);
}

bool ChangelogVersions::TouchFile(const QString& path)
{
    QFile file(path);
    // Existence is checked first because opening for reading and writing would create a missing
    // file. The file must be open for its time to be set.
    if (!file.exists() || !file.open(QIODevice::ReadWrite))
        return false;
    const bool set = file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    file.close();
    return set;
}

// Loads the song that is already current once more, after another change log was put in place.
void ChangelogVersions::ReloadCurrentSong()
{
    parts_.showManager->GetPlayer()->LoadSong(parts_.showManager->GetCurrentSongNumber());
}

void ChangelogVersions::Save()
{
    bool saved = false;
    try {
        saved = SaveLocal();
    } catch (const std::exception& failure) {
        Report(failure, kSaveFailedTitle, "The edits were not saved. ");
    }
    // Covers both ways a save can fail: a refusal, which has already sent its own error, and an
    // exception, reported just above.
    if (!saved)
        RefreshEditBar();
}

void ChangelogVersions::RefreshEditBar()
{
    // The edit bar disabled Save at the click; the edits still need it.
    if (parts_.editController && parts_.editController->GetEditBar())
        parts_.editController->GetEditBar()->RefreshButtons();
}

// Writes the edits as the next minor version and makes the player load it. Returns false, after an
// error signal, when there is no next minor version; other failures throw.
bool ChangelogVersions::SaveLocal()
{
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    GetLatestLocalVersion(major, minor);
    // The version loaded from a file stands even when the file left the
    // folder while the show was open: a save never writes below it. (With no
    // file loaded the player holds 1.0 of its own, which counts for nothing.)
    const std::shared_ptr<Interface> player = parts_.showManager->GetPlayer();
    const auto loaded = player->GetChangelogFilename().empty() ? std::nullopt
                                                               : cmn::FileVersion::Parse(player->GetLogVersion());
    // With 2.4 as the highest file and 2.6 loaded, the base becomes 2.6 and the save writes 2.7.
    if (loaded && *loaded > cmn::FileVersion(major, minor)) {
        major = loaded->major;
        minor = loaded->minor;
    }
    // Checked before anything is written: 255 + 1 does not fit a version part.
    if (minor == kLastVersionPart) {
        emit error("The edits were not saved. Version " + cmn::FileVersion(major, minor).GetAsString()
                       + " is the last local version of major version " + std::to_string(major)
                       + "; share the edits to save them as a new major version.",
                   kSaveFailedTitle);
        return false;
    }
    // The new log has to be saved before LoadNewChangeLog, and the edit controller is told after
    // both have succeeded, so an exception leaves the edits counted as unsaved.
    player->SaveChangelog(major, static_cast<std::uint16_t>(minor + 1));
    player->LoadNewChangeLog();
    if (parts_.editController)
        parts_.editController->OnChangeLogSaved();
    emit SaveCompleted();
    emit information(kSaveCompleteMessage, kSaveCompleteTitle);
    return true;
}

void ChangelogVersions::SaveAndShare()
{
    bool shared = false;
    try {
        shared = ShareLocal();
    } catch (const std::exception& failure) {
        Report(failure, kShareFailedTitle, "The edits were not shared. ");
    }
    if (!shared)
        RefreshEditBar();
}

// Finds a free major version, saves the edits under it as minor 0 and uploads that file. Until the
// save nothing has changed on disk; after it, a failed upload has to withdraw the new version
// again.
bool ChangelogVersions::ShareLocal()
{
    const std::string credential = CurrentCredential();
    // The list request and the upload wait at most their two bounds.
    RequestShown request(parts_.editController, 2 * RequestBoundSeconds());
    std::optional<kivo::networking::ApiResult<kivo::networking::ChangelogInfoList>> logs;
    ServiceWait::Run([&] {
        NetworkApiInterface client;
        client.SetCredential(credential, 0);
        logs = client.GetAvailableLogs();
    });
    // Without the service's list the next major number cannot be known, so nothing is saved.
    if (!logs->HasData()) {
        request.End();
        emit error(kServerErrorMessage, kServerErrorTitle);
        return false;
    }
    // Wider than a version part on purpose: 255 + 1 must become 256 for the limit check, not 0.
    unsigned major = 0;
    for (const auto& log : logs->GetData())
        major = std::max<unsigned>(major, log.major);
    // If the service holds majors 1 and 3, this gives 4; if 4.0 is already in the folder, the loop
    // moves on to 5. An empty list starts at 1.
    ++major;
    // A major version already here that the service does not hold (another
    // copy's, say) is not replaced: the next free one is used.
    while (major <= kLastVersionPart && HasLocalVersion(parts_.showFolder, cmn::FileVersion(major, 0)))
        ++major;
    if (major > kLastVersionPart) {
        request.End();
        emit error("The edits were not shared. The web service holds version 255, the last major version.",
                   kShareFailedTitle);
        return false;
    }

    const std::shared_ptr<Interface> player = parts_.showManager->GetPlayer();
    // Saved ahead of the upload because the upload is given a file name and a folder, not the
    // edits themselves.
    player->SaveChangelog(static_cast<std::uint16_t>(major), 0);
    bool uploaded = false;
    std::string fileName;
    try {
        player->LoadNewChangeLog();
        const cmn::KIVOVersion version = parts_.showManager->PauseAndGetEditor()->GetVersion();
        // Read after LoadNewChangeLog, so the name is that of the version just saved. It is
        // fetched here, with the other values, so that the worker does not have to ask the player.
        fileName = player->GetChangelogFilename();
        const std::vector<std::uint8_t> director = player->GetDirectorData().data;
        const std::string folder = parts_.showFolder;
        const int productType = parts_.productType;
        ServiceWait::Run([&] {
            uploaded = kivo::networking::UploadChangelog(director, fileName, version.GetMajor(), version.GetMinor(),
                                                         credential, folder, productType);
        });
    } catch (...) {
        // Reached when loading the new log, reading its data or the upload throws. The version is
        // withdrawn before SaveAndShare reports the failure, so no unshared major version stays
        // behind.
        player->WithdrawLastSave();
        throw;
    }
    request.End();
    if (!uploaded) {
        // A major version stands for a shared one: the one that did not get
        // there goes, and the next share takes its number. The edits stay
        // unsaved, as before the share.
        player->WithdrawLastSave();
        emit error(kUploadFailedMessage, kShareFailedTitle);
        return false;
    }
    if (parts_.editController)
        parts_.editController->OnChangeLogShared();
    TouchFile(QString::fromStdString(fileName));
    emit information(kShareCompleteMessage, kShareCompleteTitle);
    return true;
}

void ChangelogVersions::GetLatest()
{
    // The exception is caught inside the lambda because it may run long after this method has
    // returned, from the prompt's answer.
    AfterUnsavedEdits([this] {
        try {
            DownloadLatest();
        } catch (const std::exception& failure) {
            Report(failure, kDownloadErrorTitle, "Log failed to download. ");
        }
    });
}

// Asks for the latest version, then for its link, downloads the file and loads it. The credential,
// keys and folder are read before the worker starts, which leaves the show and the parts alone.
void ChangelogVersions::DownloadLatest()
{
    const std::string credential = CurrentCredential();
    const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Read(parts_.currentShow->GetKeyDataFilePath());
    const std::string folder = parts_.showFolder;
    const int productType = parts_.productType;
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    {
        // Two requests and the download.
        RequestShown request(parts_.editController, 4 * RequestBoundSeconds());
        // Either request coming back without data throws with the service's own text, so neither
        // the success message nor the load below is reached.
        ServiceWait::Run([&] {
            NetworkApiInterface client;
            client.SetCredential(credential, productType);
            const auto latest = client.GetLatestLog();
            if (!latest.HasData())
                throw std::runtime_error("Get Latest Log Version Failed. " + latest.GetDisplayMessage());
            major = latest.GetData().major;
            minor = latest.GetData().minor;
            const auto link = client.GetChangelogLinkByVersion(major, minor);
            if (!link.HasData())
                throw std::runtime_error("Latest Log Link Request Failed. " + link.GetDisplayMessage());
            const kivo::networking::ChangelogFullInfo& record = link.GetData();
            const std::filesystem::path destination =
                std::filesystem::u8path(folder) / std::filesystem::u8path(record.fileName);
            const std::vector<std::uint8_t> key = convertHexToVec(record.key);
            kivo::networking::KIVODownloader::Download(record.link, destination.u8string(), record.token, key.data(),
                                                       key.size(), kivo::networking::protocol::kDownloadTag,
                                                       keys.first.data(), keys.first.size(), keys.second.data(),
                                                       keys.second.size());
        });
    }
    emit information("Log version " + std::to_string(major) + "." + std::to_string(minor) + " has been downloaded.",
                     "Download successful");

    // The log to load is looked up as the folder's highest version. The song is loaded again after
    // it, and the edit panel is updated last, once the new log is in place.
    parts_.showManager->LoadChangeLogFile(GetLatestLocalName().toStdString());
    ReloadCurrentSong();
    if (parts_.editController) {
        parts_.editController->OnChangeLogSaved();
        parts_.editController->UpdateLogVersionText();
    }
}

// Lets an earlier manager go first, so one exists at a time. Returns null when the window could
// not be made, after an error signal; otherwise the pointer stays owned by manager_.
ChangelogManagerController* ChangelogVersions::CreateManager()
{
    ReleaseManager();
    try {
        manager_ = std::make_shared<ChangelogManagerController>(parts_.engine, parts_.currentShow, parts_.productKey,
                                                                parts_.view);
    } catch (const std::exception& failure) {
        Report(failure, kManagerFailedTitle);
    }
    return manager_.get();
}

void ChangelogVersions::ShowManagerWindow()
{
    if (!manager_)
        return;
    try {
        // Made visible before ShowWindow asks the service, so the window and its wait indicator
        // can be seen meanwhile.
        manager_->SetVisible(true);
        // The edit bar's Share and Get Latest wait for the server list too.
        RequestShown request(parts_.editController, RequestBoundSeconds());
        manager_->ShowWindow();
    } catch (const std::exception& failure) {
        // A manager whose lists could not be filled is not kept open; the user has to ask for it
        // again.
        ReleaseManager();
        Report(failure, kManagerFailedTitle);
    }
}

void ChangelogVersions::ReleaseManager()
{
    if (!manager_)
        return;
    // The move leaves manager_ null at once, so the checks elsewhere treat the manager as gone
    // although the object lives until the queued call. The lambda's copy is what keeps it alive
    // after this method returns.
    std::shared_ptr<ChangelogManagerController> released = std::move(manager_);
    released->SetVisible(false);
    // Its slot may be what called us; it goes once the event loop is back.
    QMetaObject::invokeMethod(
        this, [released]() mutable { released.reset(); }, Qt::QueuedConnection);
}

void ChangelogVersions::LocalSelected(int index)
{
    if (!manager_)
        return;
    // The text is taken now and not the row number: by the time the prompt is answered the list
    // may have changed or the manager may be gone.
    const std::string versionText = manager_->GetLocalModel()->GetVersionText(index);
    AfterUnsavedEdits([this, versionText] {
        try {
            LoadLocalVersion(versionText);
        } catch (const std::exception& failure) {
            Report(failure, kLoadFailedTitle);
        }
    });
}

// Loads the first file in the folder whose name gives the wanted version. An unreadable version
// text, such as the empty one of a row that does not exist, ends it without a change.
void ChangelogVersions::LoadLocalVersion(const std::string& versionText)
{
    const auto version = cmn::FileVersion::Parse(versionText);
    if (!version)
        return;
    for (const auto& [name, fileVersion] : VersionedFiles(parts_.showFolder)) {
        if (fileVersion != *version)
            continue;
        parts_.showManager->LoadChangeLogFile(name);
        ReloadCurrentSong();
        // Comes after the load, so if loading throws the window is still there to pick another
        // version.
        ReleaseManager();
        emit AttaccaUpdate();
        return;
    }
    std::cerr << "Local file of version " << versionText << " does not exist." << std::endl;
}

void ChangelogVersions::ServerSelected(int index)
{
    if (!manager_)
        return;
    // Kept as text for the same reason as in LocalSelected; the manager itself is looked up again
    // when the load runs.
    const std::string versionText = manager_->GetServerModel()->GetVersionText(index);
    AfterUnsavedEdits([this, versionText] {
        try {
            LoadServerVersion(versionText);
        } catch (const std::exception& failure) {
            Report(failure, kDownloadErrorTitle, "Log failed to download. ");
        }
    });
}

void ChangelogVersions::LoadServerVersion(const std::string& versionText)
{
    // The manager may have gone while the unsaved-edits question was open.
    if (!manager_)
        return;
    std::string fileName;
    {
        // The link request and the download.
        RequestShown request(parts_.editController, 3 * RequestBoundSeconds());
        // A reference of its own: manager_ may be released while Run waits, and the worker is
        // still using the object.
        const std::shared_ptr<ChangelogManagerController> manager = manager_;
        ServiceWait::Run([&] { fileName = manager->DownloadServerLog(versionText); });
    }
    // An empty name means the service gave no link; the loaded log and the manager window stay as
    // they are.
    if (fileName.empty()) {
        std::cerr << "Server file does not exist." << std::endl;
        return;
    }
    parts_.showManager->LoadChangeLogFile(fileName);
    if (!manager_)
        return;
    // Pruned before the refresh, or the list would be read with files that are about to be
    // deleted.
    manager_->PruneDuplicateLogs();
    manager_->RefreshLocalListAndRows();
    ReloadCurrentSong();
    ReleaseManager();
    emit AttaccaUpdate();
}

// Runs the load at once when nothing is unsaved; otherwise keeps it, shows the prompt and returns.
// Callers must therefore put everything that depends on the load inside it.
void ChangelogVersions::AfterUnsavedEdits(std::function<void()> load)
{
    if (!HasUnsavedChanges()) {
        load();
        return;
    }
    // One load can wait at a time: a second request replaces the first, together with its prompt.
    pendingLoad_ = std::move(load);
    if (prompt_)
        prompt_.release()->deleteLater();
    prompt_ = std::make_unique<UnsavedEditsPrompt>(parts_.engine);
    connect(prompt_.get(), &UnsavedEditsPrompt::answered, this, &ChangelogVersions::OnPromptAnswered);
}

void ChangelogVersions::OnPromptAnswered(int answer)
{
    // Taken out of the member before it runs, so a load that asks for another one can store it
    // there. The explicit null is needed because a moved-from std::function may still hold
    // something.
    std::function<void()> load = std::move(pendingLoad_);
    pendingLoad_ = nullptr;
    // The prompt is still emitting its answer.
    if (prompt_)
        prompt_.release()->deleteLater();
    // On Cancel the kept load is dropped and the edits stay unsaved as they were.
    if (!load || answer == UnsavedEditsPrompt::Cancel)
        return;
    if (answer == UnsavedEditsPrompt::SaveFirst) {
        bool saved = false;
        try {
            saved = SaveLocal();
        } catch (const std::exception& failure) {
            Report(failure, kSaveFailedTitle, "The edits were not saved. ");
        }
        // A save that was refused or threw stops here: loading now would lose the edits the user
        // asked to keep.
        if (!saved)
            return;
    } else if (parts_.editController) {
        // The remaining answer goes on without saving: no new version is written before the load.
        parts_.editController->GetEditBar()->SetChangeLogSaved();
    }
    // Needs no try block of its own, as the loads handed to AfterUnsavedEdits catch and report
    // their failures themselves.
    load();
}

} // namespace kivo::qt
