/*
 * Downloads the files of a plan into a staging place and moves them into the show folder only once
 * the whole set has arrived. PerformShowDownload checks the plan, prepares one request, and has
 * DownloadOne stream each item to its staged path while hashing it. Change logs are then parsed,
 * an optional check sees the full set, and the staging's Commit comes last. Failures leave as
 * DownloadException, while a cancel is a normal return with a status text.
 */
#include "kivo_networking_http/show_download.h"

#include "api_call.h"
#include "http_exchange.h"
#include "kivo_core/current_show.h"
#include "kivo_core/file_version.h"
#include "local_files.h"
#include "kivo_networking_http/file_name_rules.h"
#include "kivo_networking_http/network_api_interface.h"
#include "kivo_networking_http/protocol.h"
#include "kivo_networking_http/service_settings.h"
#include "service_address.h"
#include "staged_show_files.h"
#include "kivo_core/change_log_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace kivo_download {

namespace {

using kivo::networking::DownloadCallbacks;
using kivo::networking::DownloadPlan;
using kivo::networking::DownloadPlanItem;

// Both the shared pointer and each function in it may be empty, so the download code can report
// without testing first. Holding the shared pointer keeps the callbacks alive as long as the
// reporter.
class Reporter
{
public:
    explicit Reporter(const std::shared_ptr<DownloadCallbacks>& callbacks)
        : callbacks_(callbacks)
    {
    }

    void FileStatus(const std::string& text) const
    {
        if (callbacks_ && callbacks_->status)
            callbacks_->status(text);
    }
    void Status(const std::string& text) const
    {
        if (callbacks_ && callbacks_->reportStatus)
            callbacks_->reportStatus(text);
    }
    void Progress(const std::string& name, std::uint64_t received, std::uint64_t size) const
    {
        if (callbacks_ && callbacks_->progress)
            callbacks_->progress(name, received, size);
    }
    void Total(std::uint64_t total) const
    {
        if (callbacks_ && callbacks_->totalSize)
            callbacks_->totalSize(total);
    }

private:
    std::shared_ptr<DownloadCallbacks> callbacks_;
};

// Used twice in DownloadOne: as the most error text that is kept, and as the room added to a
// file's listed size.
constexpr qsizetype kErrorTextBytes = 64 * 1024;
// Starts with a space because it follows a finished sentence. The last catch in
// PerformShowDownload appends it; RefuseOutOfReach runs before that try block and so appends it
// itself.
const char* const kKeptText = " The previous show files were kept.";
const char* const kCheckingStatus = "Checking the show files...";
const char* const kCancelledStatus = "Download cancelled; the previous show files were kept.";

bool IsCancelled(std::atomic<bool>* cancel)
{
    // A null flag means that the download cannot be cancelled.
    return cancel && cancel->load();
}

// A change log past the version a save can still follow is not installed.
void RefuseOutOfReach(const DownloadPlanItem& item, const std::filesystem::path& folder)
{
    // With 254.3 as the newest local log, a served 255.0 passes; with 253.9, or with no readable
    // log, it is refused. A name without a version gives no reason here, as names are judged by
    // ResolveTargets.
    const auto version = cmn::FileVersion::FromFileName(item.fileName);
    const std::string reason = version ? kivo::networking::VersionOutOfReach(folder.string(), *version) : std::string();
    if (!reason.empty())
        throw DownloadException(reason + kKeptText);
}

// Every name is checked before anything is written.
std::vector<std::filesystem::path> ResolveTargets(const DownloadPlan& plan, const std::filesystem::path& folder)
{
    const std::size_t most = kivo::networking::NetworkApiInterface::kMaxShowFiles;
    if (plan.items.size() > most)
        throw DownloadException("The web service lists " + std::to_string(plan.items.size()) + " files, more than the "
                                + std::to_string(most) + " one show may have; nothing was downloaded.");
    // Gets one entry for each plan item, in the same order; the download loop relies on this when
    // it uses one index for both.
    std::vector<std::filesystem::path> targets;
    for (const DownloadPlanItem& item : plan.items) {
        const bool isLog = item.fileType == kivo::networking::protocol::kFileTypeLog;
        const bool nameOk = isLog ? kivo::networking::IsBareChangelogFileName(item.fileName)
                                  : kivo::networking::IsSafeShowFileName(item.fileName);
        // The name rule depends on the item's type, and the path must also resolve inside the
        // folder. Failing either one leaves target empty and ends the whole download, not just
        // this item.
        const auto target = nameOk ? kivo::networking::ResolveInsideFolder(folder, item.fileName) : std::nullopt;
        if (!target)
            throw DownloadException("The web service named a file outside the show folder (\""
                                    + kivo::networking::ShownFileName(item.fileName) + "\"); nothing was downloaded.");
        const std::uint64_t largest = kivo::networking::ServiceSettings::MaxFileBytes();
        if (item.size > largest)
            throw DownloadException("The web service lists \"" + kivo::networking::ShownFileName(item.fileName)
                                    + "\" at " + std::to_string(item.size) + " bytes, more than the "
                                    + std::to_string(largest) + " bytes one show file may have; nothing was downloaded.");
        if (isLog)
            RefuseOutOfReach(item, folder);
        targets.push_back(*target);
    }
    return targets;
}

enum class FileOutcome { Done, Cancelled };

// Fetches one item into target, which is its staged path. keyDataTarget is the final path and
// serves only to recognise the key data by its file name. Done means that size and digest matched
// and the file was committed; Cancelled leaves target as it was; any other end throws.
FileOutcome DownloadOne(const DownloadPlanItem& item, const std::filesystem::path& target,
                        const std::filesystem::path& keyDataTarget,
                        const kivo::networking::HttpRequest& baseRequest,
                        const kivo::networking::ServiceAddress& address, const std::string& credential,
                        const Reporter& reporter,
                        std::atomic<bool>* cancel)
{
    // QSaveFile creates no folders, so the parent must exist before the file is opened.
    const std::filesystem::path parent = target.parent_path();
    if (!QDir().mkpath(QString::fromStdString(parent.string())))
        throw DownloadException("Cannot create the folder for \"" + item.fileName + "\".");

    // QSaveFile writes to a temporary file and renames it on commit(), so an early return or an
    // exception leaves no partial file at target.
    QSaveFile file(QString::fromStdString(target.string()));
    if (!file.open(QIODevice::WriteOnly))
        throw DownloadException("Cannot write \"" + item.fileName + "\": " + file.errorString().toStdString() + ".");
    // The key data stays the user's own, as the application writes it itself;
    // every other file gets the mode any new file gets (the umask decides).
    if (keyDataTarget.filename() == kivo::CurrentShow::kKeyDataFileName)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Fed chunk by chunk as the data is written, so the finished file need not be read again for
    // its digest.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray head; // the service's error text when it refuses the file
    std::uint64_t received = 0;
    bool writeFailed = false;
    bool longerThanListed = false;
    // A copy, because the base request is shared by the items while the query, size limit and
    // deadline belong to one.
    kivo::networking::HttpRequest request = baseRequest;
    // As a query value: a name like "mix%41.txt" must reach the service as it stands.
    request.url.setQuery(QStringLiteral("name=")
                             + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(item.fileName))),
                         QUrl::StrictMode);
    // Room for an error text in place of a small file; a longer answer is refused.
    request.maxBodyBytes = static_cast<qint64>(item.size) + kErrorTextBytes;
    const std::uint64_t deadlineMs = kivo::networking::ServiceSettings::FileDeadlineMs(item.size);
    // The deadline has 64 bits and the request takes an int. Cutting it to the largest int, about
    // 24 days in milliseconds, keeps a huge value from turning negative.
    request.totalTimeoutMs = static_cast<int>(std::min<std::uint64_t>(deadlineMs, std::numeric_limits<int>::max()));

    // The chunk handler returns false for too much data, a failed write or a cancel. Its flags let
    // the code below tell these apart, since the reason is known only inside the handler.
    auto response = kivo::networking::HttpExchange::Run(
        request,
        [&](const QByteArray& chunk, int httpStatus) {
            // The body of any other status is an error text and not file data, so it is neither
            // written nor hashed. Only its first 64 KiB are kept: with 60 KiB in head, a chunk of
            // 10 KiB adds 4 KiB. Returning true lets the answer run to its end.
            if (httpStatus != 200) {
                if (head.size() < kErrorTextBytes)
                    head += chunk.left(kErrorTextBytes - head.size());
                return true;
            }
            // Nothing past the listed size reaches the disk.
            if (static_cast<std::uint64_t>(chunk.size()) > item.size - received) {
                longerThanListed = true;
                return false;
            }
            if (file.write(chunk) != chunk.size()) {
                writeFailed = true;
                return false;
            }
            hash.addData(chunk);
            // The test above keeps received at or below item.size, so the subtraction there cannot
            // wrap. With 1000 bytes listed and 900 received, a chunk of 100 fits and one of 101 is
            // refused.
            received += static_cast<std::uint64_t>(chunk.size());
            reporter.Progress(item.fileName, received, item.size);
            return !IsCancelled(cancel);
        },
        [cancel] { return IsCancelled(cancel); });

    // Tested before the other outcomes, because a cancelled transfer is also an incomplete one and
    // would otherwise be reported as a failure.
    if (IsCancelled(cancel)) {
        file.cancelWriting();
        return FileOutcome::Cancelled;
    }
    const std::string name = "\"" + item.fileName + "\"";
    if (writeFailed) {
        file.cancelWriting();
        throw DownloadException("Cannot write " + name + ": " + file.errorString().toStdString() + ".");
    }
    using Outcome = kivo::networking::HttpResponse::Outcome;
    // Either the handler saw a chunk run past the listed size, or the exchange itself stopped at
    // maxBodyBytes.
    if (longerThanListed || response.outcome == Outcome::TooLarge) {
        file.cancelWriting();
        throw DownloadException("The web service sent more data for " + name + " than the "
                                + std::to_string(item.size) + " bytes listed; the file was not changed.");
    }
    // The text rounds the deadline up to whole seconds, so 6500 ms is shown as 7.
    if (response.outcome == Outcome::DeadlinePassed) {
        file.cancelWriting();
        throw DownloadException("The web service sent " + name + " too slowly: it did not arrive within "
                                + std::to_string((deadlineMs + 999) / 1000) + " seconds; the file was not changed.");
    }
    if (response.outcome != Outcome::Answered || response.httpStatus != 200) {
        file.cancelWriting();
        if (response.outcome == Outcome::Answered) {
            // The handler took the body chunk by chunk, so the kept part is put back for FailureOf
            // to work from. The credential is taken out of the message in case the service's text
            // repeats it.
            response.body = head;
            const auto failure = kivo::networking::FailureOf(response, address);
            throw DownloadException("Downloading " + name + " failed: "
                                    + kivo::networking::WithoutCredential(failure.GetDisplayMessage(), credential));
        }
        throw DownloadException("Downloading " + name + " failed: the web service could not be reached or did "
                                "not answer in time.");
    }
    // The size catches a transfer that ended early, the digest one of the right length with
    // changed bytes. Both sides are lower-case hex, as the file list requires.
    if (received != item.size || hash.result().toHex().toStdString() != item.sha256) {
        file.cancelWriting();
        throw DownloadException("The download of " + name + " arrived incomplete or damaged; the file was not changed.");
    }
    // Write errors held back by buffering can first show up here, so the result has to be checked
    // before the file counts as done.
    if (!file.commit())
        throw DownloadException("Cannot write " + name + ": " + file.errorString().toStdString() + ".");
    return FileOutcome::Done;
}

// A change log that does not read would stop the show from opening at every
// start: it replaces nothing, as for the change-log download.
void CheckChangeLog(const DownloadPlanItem& item, const std::filesystem::path& staged)
{
    const std::string name = "\"" + kivo::networking::ShownFileName(item.fileName) + "\"";
    QFile file(QString::fromStdString(staged.string()));
    // DownloadOne has already proved that the staged file is exactly item.size bytes long, so this
    // test bounds what readAll() loads into memory.
    if (item.size > static_cast<std::uint64_t>(CL::ChangeLogFile::kMaxFileBytes) || !file.open(QIODevice::ReadOnly))
        throw DownloadException("The web service sent " + name + ", which is no change log this application reads.");
    const QByteArray bytes = file.readAll();
    try {
        // The parsed log is thrown away; all that matters is whether FromJson throws.
        CL::ChangeLogFile::FromJson(bytes.toStdString(), item.fileName);
    } catch (const std::exception& error) {
        throw DownloadException("The web service sent the change log " + name + ", which cannot be read: "
                                + error.what());
    }
}

bool IsLog(const DownloadPlanItem& item)
{
    return item.fileType == kivo::networking::protocol::kFileTypeLog;
}

} // namespace

ShowInfo PerformShowDownload(const std::string& credential,
                             const std::shared_ptr<kivo::networking::DownloadCallbacks>& callbacks,
                             std::atomic<bool>* cancel, const std::string& baseUrl, int productType,
                             const kivo::networking::DownloadPlan& plan)
{
    // An empty StagedFilesCheck means that the set is committed without a check.
    return PerformShowDownload(credential, callbacks, cancel, baseUrl, productType, plan, StagedFilesCheck());
}

ShowInfo PerformShowDownload(const std::string& credential,
                             const std::shared_ptr<kivo::networking::DownloadCallbacks>& callbacks,
                             std::atomic<bool>* cancel, const std::string& baseUrl, int productType,
                             const kivo::networking::DownloadPlan& plan, const StagedFilesCheck& check)
{
    const Reporter reporter(callbacks);
    ShowInfo show;
    show.showName = plan.showName;
    show.customerName = plan.customerName;
    show.credential = credential;
    // GetDownloadPlan leaves the folder empty, so a plan that skipped ValidateDownloadPlan stops
    // here.
    if (plan.showFolder.empty())
        throw DownloadException("The download plan names no show folder.");
    const std::filesystem::path folder = plan.showFolder;
    if (!QDir().mkpath(QString::fromStdString(folder.string())))
        throw DownloadException("Cannot create the show folder.");
    // Runs before the request is prepared and before staging, so one bad item at the end of the
    // plan stops the download before the first file is asked for.
    const std::vector<std::filesystem::path> targets = ResolveTargets(plan, folder);

    const kivo::networking::ServiceAddress address(baseUrl);
    const kivo::networking::ApiCall call{address, credential, productType, cancel};
    QString problem;
    // Prepared once for the whole plan; DownloadOne adds the file name to its own copy. Without a
    // request, problem holds the text for the user.
    const auto request = call.Prepare(kivo::networking::protocol::kShowFilePath, {}, problem);
    if (!request)
        throw DownloadException(problem.toStdString());

    // The sum of the listed sizes, known before the first byte arrives. Progress is reported per
    // file, so a total bar has to add the files up itself.
    std::uint64_t total = 0;
    for (const DownloadPlanItem& item : plan.items)
        total += item.size;
    reporter.Total(total);
    reporter.Status("Downloading show files...");

    // Every file waits beside the show folder until the whole set is there.
    std::unique_ptr<kivo::networking::StagedShowFiles> staging;
    // Turns a staging failure into DownloadException, the type that callers get for the other
    // failures here as well.
    try {
        staging = std::make_unique<kivo::networking::StagedShowFiles>(folder);
    } catch (const std::exception& error) {
        throw DownloadException(error.what());
    }
    StagedFiles arrived;
    try {
        for (std::size_t i = 0; i < plan.items.size(); ++i) {
            // Leaving the loop is enough: the test after it reports the cancel, wherever in the
            // loop it was noticed.
            if (IsCancelled(cancel))
                break;
            const DownloadPlanItem& item = plan.items[i];
            reporter.FileStatus("Downloading " + item.fileName + " (" + std::to_string(i + 1) + " of "
                                + std::to_string(plan.items.size()) + ")");
            const std::filesystem::path staged = staging->StagedPath(item.fileName);
            if (DownloadOne(item, staged, targets[i], *request, address, credential, reporter, cancel)
                == FileOutcome::Cancelled)
                break;
            // The staged file must be committed before it can be parsed, and it is parsed before
            // Add, so an unreadable log does not join the set.
            if (IsLog(item))
                CheckChangeLog(item, staged);
            staging->Add(item.fileName, targets[i]);
            arrived[item.fileName] = staged;
        }
        // Returns without Commit, so the show's files are not replaced. The ShowInfo is the same
        // as after a finished download; the status text and the caller's own flag tell the two
        // apart.
        if (IsCancelled(cancel)) {
            reporter.Status(kCancelledStatus);
            return show;
        }
        if (check) {
            reporter.Status(kCheckingStatus);
            try {
                // The check gets the plan's file names mapped to their staged paths, because
                // nothing has been moved into the show folder yet. It refuses the set by throwing.
                check(arrived);
            } catch (const std::exception&) {
                // A cancel may end a long check early: that is the cancel, not a fault of the files.
                if (!IsCancelled(cancel))
                    throw;
            }
            // Reading a large score takes a while: a cancel meanwhile still counts.
            if (IsCancelled(cancel)) {
                reporter.Status(kCancelledStatus);
                return show;
            }
        }
        // The last step, after every test has passed. The cancel flag is not looked at from here
        // on, so a late cancel does not interrupt the replacing of files.
        staging->Commit();
    } catch (const std::exception& error) {
        // Failures from the transfer, the log test, the caller's check and Commit all come through
        // here and leave as one type, with their own text first.
        throw DownloadException(std::string(error.what()) + kKeptText);
    }
    reporter.Status("Download complete.");
    return show;
}

} // namespace kivo_download
