#include "launcher.h"

#include "app_settings.h"
#include "dialog_controller.h"
#include "input_dialog_controller.h"
#include "musical_main_controller.h"
#include "player_factory.h"
#include "show_downloader_controller.h"

#include "kit/outside_text.h"
#include "kivo_core/current_show.h"
#include "kivo_core/directory.h"
#include "kivo_core/errors.h"
#include "kivo_networking_http/network_api_interface.h"
#include "kivo_networking_http/protocol.h"
#include "kivo_networking_http/service_settings.h"
#include "kivo_paths/user_data_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <iostream>

namespace kivo::qt {

namespace {

constexpr int kErrorType = 0;
constexpr int kWarningType = 1;
constexpr int kInformationType = 2;
const char* const kGeneralSettingsFileName = "general_settings.kivo";
// Long enough for a service on a good connection, short enough that a slow
// one does not leave the screen empty for long.
std::atomic<int> checkingWindowDelayMs{500};

std::string ToUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

Launcher::Launcher(QQmlApplicationEngine* engine, std::unique_ptr<kivo::PlayerFactory> playerFactory,
                   QObject* parent)
    : QObject(parent)
    , playerFactory(std::move(playerFactory))
    , engine(engine)
    , mainViewLoad_(engine ? std::make_unique<QQmlComponent>(
                            engine, QUrl(QString::fromLatin1(MusicalMainController::kMainViewUrl)),
                            QQmlComponent::Asynchronous)
                           : nullptr)
{
    const std::filesystem::path userFolder =
        std::filesystem::u8path(ToUtf8(kivo::paths::UserDataBasePath()))
        / std::filesystem::u8path(ToUtf8(this->playerFactory->productKey));
    kivo::MakeDirectoryIfNeeded(userFolder.u8string());
    ApplyServiceAddress(userFolder.u8string());

    currentShow = std::make_shared<kivo::CurrentShow>(userFolder);
    // A table that names a show which is not there is damaged: an empty
    // window would not say why nothing plays.
    if (!currentShow->GetCurrentShowId().empty() && !currentShow->HasCurrentShow())
        throw kivo::CurrentShowError("The show table \"" + currentShow->GetTablePath().u8string() + "\" names \""
                                     + currentShow->GetCurrentShowId()
                                     + "\" as the current show, but no show with that id is installed.");
    // Without an installed show there is nothing to check.
    if (!currentShow->HasCurrentShow()) {
        LaunchMhMainController();
        return;
    }
    show_ = currentShow->GetCurrentShowInfo();
    StartFileCheck(currentShow->GetCurrentShowFolder().u8string());
}

Launcher::~Launcher()
{
    // The file check, the download's worker, then the window that may still
    // call into the product configuration, then the rest.
    cancelFileCheck_.store(true);
    if (fileCheck_.joinable())
        fileCheck_.join();
    retiredDownloader_.reset();
    showDownloader.reset();
    mainController.reset();
    mainViewLoad_.reset();
    if (savePrompt) {
        // Its window is nobody's child; no event loop runs to delete it later.
        delete savePrompt->GetQmlObject();
        savePrompt.reset();
    }
    errorDialog.reset();
}

void Launcher::ApplyServiceAddress(const std::string& userFolder)
{
    const QString path =
        QDir(QString::fromStdString(userFolder)).filePath(QString::fromLatin1(kGeneralSettingsFileName));
    if (!QFileInfo::exists(path))
        return;
    const kivo::AppSettings settings(kivo::AppSettings::OpenStore(path));
    const QString address = settings.GetWebServiceBaseUrl();
    if (!address.isEmpty())
        kivo::networking::ServiceSettings::SetBaseUrl(ToUtf8(address));
    if (const quint64 mib = settings.GetWebServiceMaxFileMiB())
        kivo::networking::ServiceSettings::SetMaxFileBytes(mib * 1024 * 1024);
}

kivo::networking::DownloadPlan Launcher::GetShowDownloadPlan(const std::string& credential,
                                                             const std::string& showFolder)
{
    return GetShowDownloadPlan(credential, showFolder, playerFactory->productType, nullptr);
}

kivo::networking::DownloadPlan Launcher::GetShowDownloadPlan(const std::string& credential,
                                                             const std::string& showFolder, int productType,
                                                             const std::atomic<bool>* cancel)
{
    using kivo::networking::NetworkApiInterface;
    NetworkApiInterface client;
    client.SetCredential(credential, productType);
    client.SetCancelFlag(cancel);
    const auto files = client.GetAllShowFiles();
    if (!files.IsSuccess()) {
        const std::string message = files.GetDisplayMessage().empty()
            ? std::string("No error message. Possible network failure.")
            : files.GetDisplayMessage();
        std::cerr << "Getting file list failed: " << kit::outside_text::ForLog(message) << std::endl;
    }
    if (!files.HasData())
        return {};
    return NetworkApiInterface::ValidateDownloadPlan(NetworkApiInterface::GetDownloadPlan(files.GetData()),
                                                     showFolder);
}

int Launcher::CheckingWindowDelay()
{
    return checkingWindowDelayMs.load();
}

void Launcher::SetCheckingWindowDelay(int ms)
{
    checkingWindowDelayMs.store(ms);
}

void Launcher::StartFileCheck(const std::string& showFolder)
{
    // The list is fetched off the GUI thread. A window built for a check
    // that is over at once would cost the first frame and show nothing.
    QTimer::singleShot(CheckingWindowDelay(), this, &Launcher::ShowCheckingWindow);
    const std::string credential = show_.GetCredential();
    const int productType = playerFactory->productType;
    fileCheck_ = std::thread([this, credential, showFolder, productType] {
        kivo::networking::DownloadPlan plan;
        try {
            plan = GetShowDownloadPlan(credential, showFolder, productType, &cancelFileCheck_);
        } catch (const std::exception& error) {
            std::cerr << "Getting file list failed: " << kit::outside_text::ForLog(error.what()) << std::endl;
        }
        fileCheckOver_.store(true);
        // The destructor joins this thread before this object goes.
        QMetaObject::invokeMethod(
            this, [this, plan = std::move(plan)]() mutable { FileCheckDone(std::move(plan)); },
            Qt::QueuedConnection);
    });
}

void Launcher::ShowCheckingWindow()
{
    // A slow service must not leave the screen empty: the download window
    // says what happens.
    if (mainWindowLaunched_ || showDownloader || fileCheckOver_.load())
        return;
    MakeShowDownloader();
    showDownloader->SetStatus(kCheckingStatus);
}

void Launcher::FileCheckDone(kivo::networking::DownloadPlan plan)
{
    if (fileCheck_.joinable())
        fileCheck_.join();
    // The user may have cancelled or closed the window meanwhile.
    if (mainWindowLaunched_)
        return;
    if (plan.empty())
        LaunchMhMainController();
    else
        StartDownload(std::move(plan), show_);
}

void Launcher::CancelFileCheck()
{
    if (!fileCheck_.joinable())
        return;
    cancelFileCheck_.store(true);
    LaunchMhMainController();
}

QString Launcher::MakeFilesUpdatedMessage(const kivo::networking::DownloadPlan& plan)
{
    bool logUpdated = false;
    bool showFiles = false;
    QString version;
    for (const kivo::networking::DownloadPlanItem& item : plan) {
        if (item.fileType == kivo::networking::protocol::kFileTypeLog) {
            logUpdated = true;
            version = QString::number(item.major) + QLatin1Char('.') + QString::number(item.minor);
        } else {
            showFiles = true;
        }
    }
    const QString logText = QStringLiteral("The event log has been updated to version ") + version;
    const QString filesText = QStringLiteral("the show files have been repaired or updated to the latest version.");
    if (logUpdated && showFiles)
        return logText + QStringLiteral(" and ") + filesText;
    if (logUpdated)
        return logText + QLatin1Char('.');
    if (showFiles)
        return QStringLiteral("The show files have been repaired or updated to the latest version.");
    return {};
}

void Launcher::MakeShowDownloader()
{
    ReleaseShowDownloader();
    showDownloader = std::make_unique<ShowDownloaderController>(engine, nullptr, playerFactory->productType);
    connect(showDownloader.get(), &ShowDownloaderController::ShowDownloadFinishedSignal, this,
            &Launcher::LaunchMhMainController, Qt::QueuedConnection);
    connect(showDownloader.get(), &ShowDownloaderController::Closing, this, &Launcher::LaunchMhMainController);
    // Before the download starts, Cancel only ends the wait for the list.
    connect(showDownloader.get(), &ShowDownloaderController::Cancelled, this, &Launcher::CancelFileCheck);
}

void Launcher::StartDownload(kivo::networking::DownloadPlan plan, const ShowInfo& show)
{
    if (!showDownloader)
        MakeShowDownloader();
    filesUpdatedMessage = MakeFilesUpdatedMessage(plan);
    showDownloader->Download(show, std::make_unique<kivo::networking::DownloadPlan>(std::move(plan)));
}

void Launcher::LaunchMhMainController()
{
    // The download window's completion may come after its closing opened the
    // window already.
    if (mainWindowLaunched_)
        return;
    mainWindowLaunched_ = true;
    const bool filesUpdated = showDownloader && showDownloader->Completed();
    ReleaseShowDownloader();
    try {
        OpenMainWindow(filesUpdated);
    } catch (const CL::ChangeLogVersionError& error) {
        mainController.reset();
        FailStart(MusicalMainController::LoadingEditsFailedMessage(error),
                  MusicalMainController::kLoadingEditsFailedTitle);
    }
}

void Launcher::FailStart(const std::string& message, const std::string& title)
{
    startFailed_ = true;
    std::cerr << title << ": " << kit::outside_text::ForLog(message) << std::endl;
    ShowErrorDialog(message, title, nullptr);
    // Nothing can go on without the main window: the application ends once
    // the user has read why, by OK or by closing the window.
    auto* window = qobject_cast<QWindow*>(errorDialog->GetQmlObject());
    if (window && window->isVisible())
        connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                CloseApp();
        });
    else
        QMetaObject::invokeMethod(this, &Launcher::CloseApp, Qt::QueuedConnection);
    emit StartFailed();
}

void Launcher::OpenMainWindow(bool filesUpdated)
{
    mainController.reset();
    mainController = std::make_unique<MusicalMainController>(engine, playerFactory.get());
    mainViewLoad_.reset();
    connect(mainController.get(), &MusicalMainController::Closing, this, &Launcher::ClosingSaveQuery);
    connect(mainController.get(), &MusicalMainController::SaveCompleted, this, &Launcher::CloseAfterSave);
    // Said only when the files did arrive: a cancelled or failed download
    // changed nothing worth telling.
    if (filesUpdated && !filesUpdatedMessage.isEmpty())
        mainController->ShowMessageDialog(ToUtf8(filesUpdatedMessage), kFilesUpdatedTitle, kInformationType);
}

void Launcher::ReleaseShowDownloader()
{
    if (!showDownloader)
        return;
    showDownloader->Stop();
    // One stopped window at a time: only the start-up ever makes one.
    retiredDownloader_ = std::move(showDownloader);
    connect(retiredDownloader_.get(), &ShowDownloaderController::WorkerFinished, this,
            &Launcher::DeleteRetiredDownloader, Qt::QueuedConnection);
    if (retiredDownloader_->WorkerEnded())
        QMetaObject::invokeMethod(this, &Launcher::DeleteRetiredDownloader, Qt::QueuedConnection);
}

void Launcher::DeleteRetiredDownloader()
{
    if (retiredDownloader_ && retiredDownloader_->WorkerEnded())
        retiredDownloader_.reset();
}

void Launcher::ShowErrorDialog(const std::string& message, const std::string& title, QObject* parent)
{
    errorDialog = std::make_unique<DialogController>(message, title, kErrorType, parent, engine);
}

void Launcher::ClosingSaveQuery()
{
    if (mainController && mainController->HasUnsavedChanges() && mainController->GetAdminPermission()) {
        closeAfterSave = true;
        QObject* window = CreateSavePrompt(QStringLiteral("Save and Close"), QStringLiteral("Close Without Saving"));
        if (!window)
            return;
        connect(window, SIGNAL(accepted()), mainController.get(), SLOT(onSaveButton()));
        // The save has returned by then: one that failed must not leave a
        // later save of the edit bar closing the application.
        connect(window, SIGNAL(accepted()), this, SLOT(NegateClose()));
        connect(window, SIGNAL(cancelled()), this, SLOT(CloseApp()));
        connect(window, SIGNAL(negated()), this, SLOT(NegateClose()));
        return;
    }
    CloseApp();
}

QObject* Launcher::CreateSavePrompt(const QString& acceptText, const QString& cancelText)
{
    QObject* parentObject = qobject_cast<QQuickItem*>(parent());
    // The window of a prompt answered with Cancel is still there, hidden.
    if (savePrompt) {
        if (QObject* old = savePrompt->GetQmlObject())
            old->deleteLater();
    }
    savePrompt = std::make_unique<InputDialogController>(kSavePromptMessage, kSavePromptTitle, kWarningType,
                                                         parentObject, engine,
                                                         InputDialogController::AcceptedCallback(), false);
    QObject* window = savePrompt->GetQmlObject();
    if (!window)
        return nullptr;
    savePrompt->SetConfirmationPreamble(QStringLiteral("Unsaved Changes Detected:"));
    savePrompt->SetProperty(QStringLiteral("acceptButtonText"), acceptText);
    savePrompt->SetProperty(QStringLiteral("cancelButtonText"), cancelText);
    savePrompt->SetProperty(QStringLiteral("negateButtonText"), QStringLiteral("Cancel"));
    savePrompt->SetProperty(QStringLiteral("showNegateButton"), true);
    savePrompt->SetProperty(QStringLiteral("showInputField"), false);
    savePrompt->SetProperty(QStringLiteral("escToNegate"), true);
    savePrompt->SetProperty(QStringLiteral("visible"), true);
    connect(window, SIGNAL(accepted()), this, SLOT(deleteSavePromptDialog()));
    connect(window, SIGNAL(cancelled()), this, SLOT(deleteSavePromptDialog()));
    return window;
}

void Launcher::CloseAfterSave()
{
    // A save that failed raises nothing and leaves the window open with its
    // error.
    if (closeAfterSave)
        CloseApp();
}

void Launcher::CloseApp()
{
    QCoreApplication::exit(0);
}

void Launcher::NegateClose()
{
    closeAfterSave = false;
}

void Launcher::deleteSavePromptDialog()
{
    if (QObject* window = sender())
        window->deleteLater();
}

} // namespace kivo::qt
