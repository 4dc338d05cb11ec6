#pragma once

#include "kivo_core/show_info.h"
#include "kivo_networking_http/download_plan.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class QQmlApplicationEngine;
class QQmlComponent;

namespace kivo {
class CurrentShow;
class PlayerFactory;
} // namespace kivo

namespace kivo::qt {

class DialogController;
class InputDialogController;
class MusicalMainController;
class ShowDownloaderController;

// The show start-up and the end of the application: checks the installed
// show's files with the web service, downloads what is missing or out of
// date, opens the main window once, and asks about unsaved edits before the
// application ends. GUI thread only.
class Launcher : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kFilesUpdatedTitle = "Files Were Updated";
    static constexpr const char* kSavePromptTitle = "Unsaved Changes";
    static constexpr const char* kSavePromptMessage =
        "You have unsaved changes.  If you quit now, they will be lost forever.";
    static constexpr const char* kCheckingStatus = "Checking the show's files with the web service...";

    // Starts the start-up: the user-data folder, then, with a show
    // installed, the file check on a thread of its own; the download window
    // comes only once there is something to download or the check has taken
    // CheckingWindowDelay(), and the download follows in that window, or the
    // main window opens. Without a show the main window opens at once.
    // Opening the main window throws what it throws, except a change log
    // whose format cannot be read, which is shown before the application
    // ends (see StartFailed). A show table that names a show which is not installed
    // throws kivo::CurrentShowError.
    Launcher(QQmlApplicationEngine* engine, std::unique_ptr<kivo::PlayerFactory> playerFactory,
             QObject* parent = nullptr);
    ~Launcher() override;

    // The files of the show the web service has newer or whole where the
    // folder's are missing or differ; empty when the service cannot be asked
    // (the reason goes to standard error).
    kivo::networking::DownloadPlan GetShowDownloadPlan(const std::string& credential, const std::string& showFolder);
    // The same for any thread; ends early as a failure once `cancel` is true.
    static kivo::networking::DownloadPlan GetShowDownloadPlan(const std::string& credential,
                                                              const std::string& showFolder, int productType,
                                                              const std::atomic<bool>* cancel);
    static QString MakeFilesUpdatedMessage(const kivo::networking::DownloadPlan& plan);
    // How long a file check may take before the download window says that
    // it runs; a service that answers sooner shows no window but the main
    // one. For the whole process.
    static int CheckingWindowDelay();
    static void SetCheckingWindowDelay(int ms);
    void ShowErrorDialog(const std::string& message, const std::string& title, QObject* parent);
    QObject* CreateSavePrompt(const QString& acceptText, const QString& cancelText);

    // Read access for the application's owner and for tests.
    MusicalMainController* GetMainController() const { return mainController.get(); }
    ShowDownloaderController* GetShowDownloader() const { return showDownloader.get(); }
    DialogController* GetErrorDialog() const { return errorDialog.get(); }
    InputDialogController* GetSavePrompt() const { return savePrompt.get(); }
    // The start could not go on; the application's exit says so.
    bool HasStartFailed() const { return startFailed_; }

signals:
    // The start could not go on: its error is shown, and the event loop
    // ends when the user closes it.
    void StartFailed();

public slots:
    // Opens the main window; only the first call does.
    void LaunchMhMainController();
    void ClosingSaveQuery();
    void CloseAfterSave();
    void CloseApp();
    void NegateClose();
    void deleteSavePromptDialog();

private:
    void ApplyServiceAddress(const std::string& userFolder);
    void StartFileCheck(const std::string& showFolder);
    void FileCheckDone(kivo::networking::DownloadPlan plan);
    void CancelFileCheck();
    void ShowCheckingWindow();
    void MakeShowDownloader();
    void StartDownload(kivo::networking::DownloadPlan plan, const ShowInfo& show);
    // Lets the download window go without waiting for its worker: stopped
    // now, deleted once the worker has ended and never inside its own signal.
    void ReleaseShowDownloader();
    void DeleteRetiredDownloader();
    void OpenMainWindow(bool filesUpdated);
    void FailStart(const std::string& message, const std::string& title);

    std::unique_ptr<InputDialogController> savePrompt;
    bool closeAfterSave = false;
    std::unique_ptr<DialogController> errorDialog;
    QString filesUpdatedMessage;
    std::unique_ptr<MusicalMainController> mainController;
    std::shared_ptr<kivo::CurrentShow> currentShow;
    std::unique_ptr<ShowDownloaderController> showDownloader;
    std::unique_ptr<kivo::PlayerFactory> playerFactory;
    QQmlApplicationEngine* engine = nullptr;
    // The main view's documents, loaded by the QML type loader's thread
    // while the start-up does its own work, so the main window need not
    // wait for them; gone once the main window is made.
    std::unique_ptr<QQmlComponent> mainViewLoad_;
    // A stopped download window whose worker is still winding down.
    std::unique_ptr<ShowDownloaderController> retiredDownloader_;
    bool mainWindowLaunched_ = false;
    bool startFailed_ = false;
    ShowInfo show_;
    // Fetches the file list; joined before anything it reports to goes.
    std::thread fileCheck_;
    std::atomic<bool> cancelFileCheck_{false};
    std::atomic<bool> fileCheckOver_{false};
};

} // namespace kivo::qt
