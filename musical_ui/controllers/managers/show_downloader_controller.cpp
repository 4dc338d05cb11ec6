/*
 * Runs a show download on one worker thread and mirrors its course in a QML window. Download
 * starts the thread, the library reports back through the callbacks from MakeCallbacks, and these
 * raise signals that are handled on the controller's own thread and passed on to the view. The
 * threads share atomic flags for cancelling, completion and the running worker. Cancelling only
 * sets a flag that is handed to the library and the staged check, so the worker may run on for a
 * while; the destructor waits for it.
 */
#include "show_downloader_controller.h"

#include "checked_connect.h"
#include "native_window_background.h"
#include "staged_show_check.h"

#include "kivo_networking_http/show_download.h"

#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <limits>

namespace kivo::qt {

namespace {

// The signals carry signed counts. A value above 2^63 - 1 is held at that limit, since a plain
// cast would turn it negative.
qint64 ToSigned(std::uint64_t bytes)
{
    return bytes > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())
        ? std::numeric_limits<qint64>::max()
        : static_cast<qint64>(bytes);
}

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// An empty clock falls back to the steady clock. clock_ is declared before lastReport_ and must
// stay so, because lastReport_ is initialised by calling it.
ShowDownloaderController::ShowDownloaderController(QQmlEngine* engine, QQuickItem* parent, int productType,
                                                   Clock clock)
    // Made hidden, so that it is themed before the window system maps it.
    : QmlController(engine, QUrl(QString::fromLatin1(kViewUrl)), parent, true, {{QStringLiteral("visible"), false}})
    , productType_(productType)
    , clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
    , lastReport_(clock_())
{
    // A queued signal copies its arguments into an event, so Qt must know ShowInfo as a metatype
    // before the worker emits it.
    qRegisterMetaType<ShowInfo>("ShowInfo");
    if (auto* window = qobject_cast<QQuickWindow*>(GetQmlObject())) {
        SetNativeWindowBackground(window, window->color());
        window->setVisible(true);
    }
    // Queued, so it takes effect in the event loop, and a Stop or cancel that comes first still
    // prevents it.
    SetViewVisibleLater(true);
    ConnectView();
}

ShowDownloaderController::~ShowDownloaderController()
{
    // Destroying a joinable std::thread terminates the program, and a thread that has returned
    // stays joinable until joined. The flag is set first so that the join need not wait for a
    // whole download.
    if (worker_.joinable()) {
        cancel_.store(true);
        worker_.join();
    }
}

void ShowDownloaderController::ConnectView()
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    // The view's signals are declared in QML and have no C++ member pointers, hence the string
    // form of connecting.
    CheckedConnect(view, SIGNAL(cancel()), this, SLOT(Cancel_()));
    CheckedConnect(view, SIGNAL(downloadErrorAcknowledged()), this, SLOT(DownloadFinished_()));
    CheckedConnect(view, SIGNAL(closing(QQuickCloseEvent*)), this, SIGNAL(Closing()));
    // The worker raises these; with this controller as context they reach the
    // view on the GUI thread, and never after the controller has gone.
    connect(this, &ShowDownloaderController::statusChanged, this,
            [this](const QString& status) { InvokeView("statusChanged", status); });
    // stopped_ is tested when the queued call runs, not when the worker emits, so errors already
    // waiting when Stop is called are dropped too.
    connect(this, &ShowDownloaderController::downloadError, this, [this](const QString& message) {
        if (!stopped_)
            InvokeView("downloadError", message);
    });
    connect(this, &ShowDownloaderController::totalProgressChanged, this, [this](qint64 received, qint64 total) {
        InvokeView("totalProgressChanged", received, total);
    });
    connect(this, &ShowDownloaderController::progressChanged, this, [this](qint64 received, qint64 total) {
        InvokeView("progressChanged", received, total);
    });
}

void ShowDownloaderController::InvokeView(const char* signal, const QString& text)
{
    if (QObject* view = GetQmlObject())
        QMetaObject::invokeMethod(view, signal, Q_ARG(QString, text));
}

// Byte counts travel as double, the number type of QML's JavaScript, which is exact for whole
// numbers up to 2^53.
void ShowDownloaderController::InvokeView(const char* signal, qint64 received, qint64 total)
{
    if (QObject* view = GetQmlObject())
        QMetaObject::invokeMethod(view, signal, Q_ARG(double, static_cast<double>(received)),
                                  Q_ARG(double, static_cast<double>(total)));
}

// May be called from either thread. Hiding is unconditional; showing depends on the flags as they
// are when the call runs.
void ShowDownloaderController::SetViewVisibleLater(bool visible)
{
    QMetaObject::invokeMethod(
        this,
        [this, visible] {
            // A window stopped or cancelled meanwhile stays hidden.
            if (visible && (stopped_ || cancel_.load()))
                return;
            if (QObject* view = GetQmlObject())
                CheckedSetProperty(view, "visible", visible);
        },
        Qt::QueuedConnection);
}

void ShowDownloaderController::Download(ShowInfo show, std::unique_ptr<kivo::networking::DownloadPlan> plan)
{
    // Assigning to a joinable std::thread would terminate the program, so an earlier worker is
    // joined even when it has long returned. This blocks the caller while that worker still runs.
    if (worker_.joinable())
        worker_.join();
    // Set before the thread exists. Set afterwards, it could overwrite the false of a very short
    // run and stay true for good.
    workerRunning_.store(true);
    try {
        worker_ = std::thread(&ShowDownloaderController::RunDownload, this, std::move(show), std::move(plan));
    } catch (...) {
        // No thread was started, so nothing else would clear the flag.
        workerRunning_.store(false);
        throw;
    }
}

std::shared_ptr<kivo::networking::DownloadCallbacks> ShowDownloaderController::MakeCallbacks()
{
    // The callbacks hold a bare pointer to this controller; it stays valid for the worker because
    // the destructor joins before any member goes.
    auto callbacks = std::make_shared<kivo::networking::DownloadCallbacks>();
    callbacks->status = [this](const std::string& text) { SetStatus(text); };
    callbacks->reportStatus = [this](const std::string& text) { ReportStatus(text); };
    callbacks->progress = [this](const std::string& name, std::uint64_t received, std::uint64_t size) {
        ReportProgress(name, received, size);
    };
    callbacks->totalSize = [this](std::uint64_t total) { SetOverallTotal(total); };
    callbacks->error = [this](const std::string& text) { ReportError(text); };
    return callbacks;
}

void ShowDownloaderController::RunDownload(ShowInfo show, std::unique_ptr<kivo::networking::DownloadPlan> plan)
{
    try {
        const std::shared_ptr<kivo::networking::DownloadCallbacks> callbacks = MakeCallbacks();
        const std::string credential = show.GetCredential();
        // Stands in for a null plan. It is declared outside the expression because files refers to
        // it until the download returns.
        const kivo::networking::DownloadPlan empty;
        const kivo::networking::DownloadPlan& files = plan ? *plan : empty;
        // Nothing that a start would fail to read replaces the show's files.
        const StagedShowCheck check(std::filesystem::u8path(files.showFolder), show.GetShowName(), &cancel_);
        // The result goes into a local first, so a throw leaves show_ as it was.
        ShowInfo result = kivo_download::PerformShowDownload(credential, callbacks, &cancel_, std::string(),
                                                             productType_, files, check);
        show_ = std::move(result);
        ShowFinalProgress();
        // A cancelled download may also return normally and then still raises the finished signal.
        // Receivers tell the two apart by Completed(), which is therefore set before the signal.
        completed_.store(!cancel_.load());
        emit ShowDownloadFinishedSignal(show_);
    } catch (const kivo_download::DownloadException& failure) {
        // Leaves the status text alone, unlike the two handlers below.
        ReportError(failure.what());
    } catch (const std::exception& failure) {
        std::cerr << "An error occured: " << failure.what() << "\n";
        ReportError(failure.what());
        SetStatus("Error!");
    } catch (...) {
        // Nothing may escape the thread.
        ReportError("The download failed.");
        SetStatus("Error!");
    }
    // Cleared before the signal, so that a receiver of WorkerFinished finds WorkerEnded() true.
    workerRunning_.store(false);
    emit WorkerFinished();
}

// Cancelled goes out at once, while the worker may still be running; its end is marked by
// WorkerFinished.
void ShowDownloaderController::Cancel_()
{
    SetViewVisibleLater(false);
    cancel_.exchange(true);
    emit Cancelled();
}

// Hides the window directly instead of queued and raises no signal. stopped_ is a plain bool, so
// call this on the GUI thread only.
void ShowDownloaderController::Stop()
{
    stopped_ = true;
    cancel_.store(true);
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "visible", false);
}

// Acknowledging an error raises the same signal as a finished download, carrying whatever show_
// holds then.
void ShowDownloaderController::DownloadFinished_()
{
    emit ShowDownloadFinishedSignal(show_);
}

void ShowDownloaderController::SetStatus(const std::string& text)
{
    status_ = text;
    emit statusChanged(FromUtf8(text));
}

void ShowDownloaderController::ReportError(const std::string& text)
{
    // Queued like the rest: the error window opens before the download
    // window is hidden, and the worker goes on without waiting for either.
    emit downloadError(FromUtf8(text));
    SetViewVisibleLater(false);
}

void ShowDownloaderController::SetOverallTotal(std::uint64_t total)
{
    overallTotal_ = total;
}

void ShowDownloaderController::ReportStatus(const std::string& status)
{
    SetStatus(status);
}

void ShowDownloaderController::ReportProgress(const std::string& fileName, std::uint64_t received,
                                              std::uint64_t size)
{
    // A report without a size is neither counted nor shown.
    if (size == 0)
        return;
    // Every report counts, also one too soon to be shown: a file that ends
    // between two shown reports is not lost from the total.
    CountProgress(fileName, received, size);
    const std::chrono::steady_clock::time_point now = clock_();
    // With the last report shown at 0 ms, one at 60 ms is only counted and one at 100 ms is shown.
    if (now < lastReport_ + kProgressInterval)
        return;
    emit progressChanged(ToSigned(received), ToSigned(size));
    // lastReport_ is not advanced here, so file progress is not throttled until the overall size
    // is known.
    if (overallTotal_ == 0)
        return;
    ShowTotal();
    lastReport_ = now;
}

// received is the file's running count, so only the difference to its last report is added:
// reports of 300 and then 500 add 300 and 200. If the file restarts and reports 100, 400 is taken
// off again, capped so that the unsigned total cannot wrap below zero.
void ShowDownloaderController::CountProgress(const std::string& fileName, std::uint64_t received,
                                             std::uint64_t size)
{
    std::uint64_t before = 0;
    const auto entry = fileProgress_.find(fileName);
    if (entry != fileProgress_.end())
        before = entry->second.first;
    fileProgress_[fileName] = {received, size};
    // A file that starts over takes back what it had counted.
    if (received >= before)
        runningTotal_ += received - before;
    else
        runningTotal_ -= std::min(runningTotal_, before - received);
}

void ShowDownloaderController::ShowTotal()
{
    shownTotal_ = runningTotal_;
    emit totalProgressChanged(ToSigned(runningTotal_), ToSigned(overallTotal_));
}

void ShowDownloaderController::ShowFinalProgress()
{
    // Nothing is sent when the view already shows the current total or no overall size was given.
    if (overallTotal_ != 0 && shownTotal_ != runningTotal_)
        ShowTotal();
}

} // namespace kivo::qt
