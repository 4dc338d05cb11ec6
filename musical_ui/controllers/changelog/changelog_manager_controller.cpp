/*
 * Fills the event log window's two lists, one from the files of the show folder and one from the
 * web service, and passes a picked row on as a signal. The owner turns the row into a version text
 * through the model, has the file fetched with DownloadServerLog, and then calls
 * PruneDuplicateLogs before it refreshes the local list. Both lists are cleared first and sorted
 * last on a refresh. The show folder and key file path are read once, at construction, so an
 * instance stays with the show that was current then.
 */
#include "changelog_manager_controller.h"

#include "changelog_list_model.h"
#include "checked_connect.h"
#include "service_wait.h"

#include "kit/outside_text.h"
#include "kivo_core/current_show.h"
#include "kivo_core/file_version.h"
#include "kivo_core/hex.h"
#include "kivo_core/kivo_version.h"
#include "kivo_networking_http/kivo_downloader.h"
#include "kivo_networking_http/protocol.h"
#include "kivo_networking_http/service_settings.h"
#include "kivo_security/key_data_file.h"

#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <utility>

namespace kivo::qt {

namespace {

constexpr const char* kLogExtension = ".logdata";
// The window's wait indicator for the server list's request.
constexpr const char* kWaitIndicatorName = "serviceWaitIndicator";

bool IsChangeLogPath(const std::filesystem::path& path)
{
    // Compares the end of the whole path text, case included: "a.logdata" passes, "a.LOGDATA" and
    // "a.logdata.bak" do not. The size test keeps the subtraction below from wrapping on a short
    // path.
    const std::string text = path.u8string();
    const std::string extension(kLogExtension);
    return text.size() >= extension.size()
        && text.compare(text.size() - extension.size(), extension.size(), extension) == 0;
}

QQuickItem* ContentItemOf(QObject* parent)
{
    // A window is not an item itself, so its content item serves as the visual parent. A null
    // parent, or one that is neither window nor item, gives null.
    if (auto* window = qobject_cast<QQuickWindow*>(parent))
        return window->contentItem();
    return qobject_cast<QQuickItem*>(parent);
}

} // namespace

// The folder and key paths are read from the member currentShow_, as the parameter has been moved
// from by then. This relies on currentShow_ being declared before them in the class.
ChangelogManagerController::ChangelogManagerController(QQmlEngine* engine,
                                                       std::shared_ptr<kivo::CurrentShow> currentShow,
                                                       const QString& /*productKey*/, QObject* parent)
    : QmlController(engine, QUrl(QString::fromLatin1(kWindowUrl)), ContentItemOf(parent), true)
    , localModel_(std::make_unique<ChangelogListModel>())
    , serverModel_(std::make_unique<ChangelogListModel>())
    , currentShow_(std::move(currentShow))
    , showFolder_(currentShow_->GetCurrentShowFolder())
    , keyDataFile_(currentShow_->GetKeyDataFilePath())
    , webService_(std::make_unique<kivo::networking::NetworkApiInterface>())
{
    QObject* window = GetQmlObject();
    if (!window)
        throw std::runtime_error("The event log manager window could not be made.");
    // The models are handed over as plain QObject pointers and stay owned here, which is why the
    // destructor has to take them back.
    CheckedSetProperty(window, "localModel", QVariant::fromValue(static_cast<QObject*>(localModel_.get())));
    CheckedSetProperty(window, "serverModel", QVariant::fromValue(static_cast<QObject*>(serverModel_.get())));
    // Connected by signature text because the signals belong to the window's QML type, which has
    // no C++ class to name.
    CheckedConnect(window, SIGNAL(loadSelectedLocal(int)), this, SLOT(LoadSelectedLocal_(int)));
    CheckedConnect(window, SIGNAL(loadSelectedServer(int)), this, SLOT(LoadSelectedServer_(int)));
    CheckedConnect(window, SIGNAL(closing(QQuickCloseEvent*)), this, SIGNAL(Closing()));
}

ChangelogManagerController::~ChangelogManagerController()
{
    if (QObject* window = GetQmlObject()) {
        // Cut off before the window is hidden, so that nothing the window emits from here on
        // reaches a half-destroyed controller.
        window->disconnect(this);
        CheckedSetProperty(window, "visible", false);
        // The models go before the window does: it must not show them then.
        CheckedSetProperty(window, "localModel", QVariant::fromValue<QObject*>(nullptr));
        CheckedSetProperty(window, "serverModel", QVariant::fromValue<QObject*>(nullptr));
    }
}

void ChangelogManagerController::ShowWindow()
{
    // Both lists are filled before the window is set visible here. An exception from either
    // refresh goes to the caller and skips that step.
    RefreshLocalList();
    RefreshServerList();
    if (QObject* window = GetQmlObject())
        CheckedSetProperty(window, "visible", true);
}

void ChangelogManagerController::RefreshLocalList()
{
    // The folder is read anew, not compared with the old rows. If the folder itself cannot be
    // walked, the exception leaves an empty or partly filled list.
    localModel_->Clear();
    for (const auto& entry : std::filesystem::directory_iterator(showFolder_)) {
        if (!IsChangeLogPath(entry.path()))
            continue;
        // The try block covers one file, so a damaged log costs its own row and the walk goes on.
        try {
            localModel_->Add(CL::ChangeLog(entry.path(), keyDataFile_));
        } catch (const std::exception& failure) {
            std::cerr << "The event log " << kit::outside_text::ForLog(entry.path().filename().u8string())
                      << " is left out of the list: " << kit::outside_text::ForLog(failure.what()) << std::endl;
        }
    }
    localModel_->SortByVersion();
}

// Asks the service for its versions and returns them as descriptors without a file behind them. An
// answer with an error status or no data gives an empty list, while an exception from the request
// goes on to the caller.
std::vector<CL::ChangeLog> ChangelogManagerController::GetAvailableLogs_()
{
    webService_->SetCredential(currentShow_->GetCurrentShowInfo().GetCredential(), 0);
    // Filled by the lambda through a reference and read after Run has returned, so Run must not
    // come back before the lambda is done.
    std::optional<kivo::networking::ApiResult<kivo::networking::ChangelogInfoList>> answer;
    ShowListRequest(true);
    try {
        // Off the GUI thread: the window paints and its indicator turns
        // meanwhile.
        ServiceWait::Run([&] { answer = webService_->GetAvailableLogs(); });
    } catch (...) {
        // The indicator has to stop on failure too; the exception itself is left for the caller to
        // report.
        ShowListRequest(false);
        throw;
    }
    ShowListRequest(false);
    const auto& result = *answer;
    std::vector<CL::ChangeLog> logs;
    if (result.GetStatus() != kivo::networking::NetworkApiInterface::API_SUCCESS) {
        std::cout << "Networking Issue: ";
        if (result.GetStatus() == kivo::networking::NetworkApiInterface::API_BAD_REQUEST)
            std::cout << "API_BAD_REQUEST" << std::endl;
        else if (result.GetStatus() == kivo::networking::NetworkApiInterface::API_UNAUTHORIZED)
            std::cout << "API_UNAUTHORIZED" << std::endl;
        else
            std::cout << std::flush;
        return logs;
    }
    if (!result.HasData())
        return logs;
    for (const auto& info : result.GetData())
        logs.emplace_back(cmn::KIVOVersion(info.major, info.minor), info.modified);
    return logs;
}

void ChangelogManagerController::ShowListRequest(bool running)
{
    QObject* window = GetQmlObject();
    // The indicator is looked up by object name at each call. Without a window or an indicator the
    // request runs unshown.
    QObject* indicator = window ? window->findChild<QObject*>(QLatin1String(kWaitIndicatorName)) : nullptr;
    if (!indicator)
        return;
    // The request ends within its two bounds: connecting and answering.
    const double seconds = 2.0 * kivo::networking::ServiceSettings::TimeoutMs() / 1000.0;
    // The QML function takes its argument as a QVariant. With a timeout of 5000 ms it gets 2 *
    // 5000 / 1000 = 10 seconds.
    if (running)
        QMetaObject::invokeMethod(indicator, "start", Q_ARG(QVariant, QVariant(seconds)));
    else
        QMetaObject::invokeMethod(indicator, "stop");
}

void ChangelogManagerController::RefreshServerList()
{
    // Cleared before the request, so a failed one leaves an empty list and not the rows of an
    // earlier answer.
    serverModel_->Clear();
    for (const CL::ChangeLog& log : GetAvailableLogs_())
        serverModel_->Add(log);
    serverModel_->SortByVersion();
}

void ChangelogManagerController::RefreshLocalListAndRows()
{
    RefreshLocalList();
    localModel_->RefreshRows();
}

// Parses the version, asks the service for its link record and downloads into the show folder.
// ChangelogVersions runs this through ServiceWait, off the GUI thread, so it must not touch the
// window or the models.
std::string ChangelogManagerController::DownloadServerLog(const std::string& versionText)
{
    webService_->SetCredential(currentShow_->GetCurrentShowInfo().GetCredential(), 0);
    const auto version = cmn::FileVersion::Parse(versionText);
    if (!version) {
        std::cout << "Link was not successfully received." << std::endl;
        return {};
    }
    const auto link = webService_->GetChangelogLinkByVersion(version->major, version->minor);
    if (!link.IsSuccess() || !link.HasData()) {
        std::cout << "Link was not successfully received." << std::endl;
        return {};
    }
    const kivo::networking::ChangelogFullInfo& record = link.GetData();
    const std::filesystem::path destination = showFolder_ / std::filesystem::u8path(record.fileName);
    // Two sets of keys go into the download: this pair from the show's key data file, and the
    // record's own key, which arrives as hex text and is turned into bytes.
    const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Read(keyDataFile_);
    const std::vector<std::uint8_t> key = convertHexToVec(record.key);
    kivo::networking::KIVODownloader::Download(record.link, destination.u8string(), record.token, key.data(),
                                               key.size(), kivo::networking::protocol::kDownloadTag,
                                               keys.first.data(), keys.first.size(), keys.second.data(),
                                               keys.second.size());
    return record.fileName;
}

// Keeps one file per version, the one modified last. Files without the log extension or without a
// version in their name are left alone.
void ChangelogManagerController::PruneDuplicateLogs()
{
    // Listed first: the loop deletes files of the folder it walks.
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(showFolder_))
        paths.push_back(entry.path());
    std::map<cmn::FileVersion, std::pair<std::filesystem::path, std::int64_t>> newest;
    for (const std::filesystem::path& path : paths) {
        const auto version = cmn::FileVersion::FromFileName(path.filename().u8string());
        if (!IsChangeLogPath(path) || !version)
            continue;
        const std::int64_t seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::filesystem::last_write_time(path).time_since_epoch())
                .count();
        // With three files of one version at 100, 150 and 120 seconds, the second replaces and
        // deletes the first, and the third is deleted. On equal times the file met first stays.
        const auto known = newest.find(*version);
        if (known == newest.end()) {
            newest.emplace(*version, std::make_pair(path, seconds));
        } else if (seconds > known->second.second) {
            std::filesystem::remove(known->second.first);
            known->second = {path, seconds};
        } else {
            std::filesystem::remove(path);
        }
    }
}

void ChangelogManagerController::LoadSelectedLocal_(int index)
{
    std::cout << "LoadSelectedLocal_(), index = " << index << std::endl;
    // The index is a row of the local model in its present order; the owner must look it up before
    // the list is refreshed.
    emit ChangelogLocalSelected(index);
}

void ChangelogManagerController::LoadSelectedServer_(int index)
{
    std::cout << "LoadSelectedServer_(), index = " << index << std::endl;
    emit ChangelogServerSelected(index);
}

} // namespace kivo::qt
