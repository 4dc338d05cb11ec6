#pragma once

#include "qml_controller.h"

#include "kivo_core/show_info.h"
#include "kivo_networking_http/download_callbacks.h"
#include "kivo_networking_http/download_plan.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

class QQuickItem;

namespace kivo::qt {

// The "Downloading Show" window and the one worker thread that fetches the
// planned show files. The worker never waits for the GUI thread: everything
// it reports reaches the view queued, so the window can be closed and the
// controller let go at any moment once the worker has ended.
class ShowDownloaderController : public QmlController, public kivo::networking::IReportProgressCallback
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr const char* kViewUrl = "qrc:/qt/qml/com/velmoraworks/musical_ui/qml/managers/ShowDownloader.qml";
    // At most one progress signal per interval once the overall size is known.
    static constexpr std::chrono::milliseconds kProgressInterval{100};

    // `clock` is the steady clock unless a test hands in its own.
    ShowDownloaderController(QQmlEngine* engine, QQuickItem* parent, int productType, Clock clock = {});
    ~ShowDownloaderController() override;

    // Starts the worker; waits first for one an earlier call started.
    void Download(ShowInfo show, std::unique_ptr<kivo::networking::DownloadPlan> plan);

    void SetStatus(const std::string& text);
    void ReportError(const std::string& text);
    void SetOverallTotal(std::uint64_t total);
    void ReportStatus(const std::string& status) override;
    void ReportProgress(const std::string& fileName, std::uint64_t received, std::uint64_t size) override;
    // Shows the total once more when the last reports came too soon to be
    // shown; the worker calls it when the library has returned.
    void ShowFinalProgress();

    // Cancels without waiting: hides the window, and errors the worker still
    // reports are no longer shown. For the owner that closes the window.
    void Stop();
    // True once a download returned with every file, neither cancelled nor failed.
    bool Completed() const { return completed_.load(); }
    // True when no worker runs (none started, or it has returned).
    bool WorkerEnded() const { return !workerRunning_.load(); }

signals:
    void progressChanged(qint64 bytesReceived, qint64 total);
    void totalProgressChanged(qint64 bytesReceived, qint64 total);
    void downloadError(QString msg);
    void statusChanged(QString status);
    void ShowDownloadFinishedSignal(ShowInfo show);
    void Closing();
    void Cancelled();
    // Raised last by the worker, whatever the outcome.
    void WorkerFinished();

public slots:
    void Cancel_();
    void DownloadFinished_();

private:
    void RunDownload(ShowInfo show, std::unique_ptr<kivo::networking::DownloadPlan> plan);
    std::shared_ptr<kivo::networking::DownloadCallbacks> MakeCallbacks();
    void ConnectView();
    // Queued onto the GUI thread, dropped when this controller has gone.
    void SetViewVisibleLater(bool visible);
    // The view's signals of the same names.
    void InvokeView(const char* signal, const QString& text);
    void InvokeView(const char* signal, qint64 received, qint64 total);
    void CountProgress(const std::string& fileName, std::uint64_t received, std::uint64_t size);
    void ShowTotal();

    std::string status_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    ShowInfo show_;
    int productType_ = 0;
    Clock clock_;
    // Worker only, from here to the totals.
    std::chrono::steady_clock::time_point lastReport_;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> fileProgress_;
    std::uint64_t runningTotal_ = 0;
    std::uint64_t overallTotal_ = 0;
    std::uint64_t shownTotal_ = 0;
    std::atomic<bool> completed_{false};
    std::atomic<bool> workerRunning_{false};
    // GUI thread only.
    bool stopped_ = false;
};

} // namespace kivo::qt
