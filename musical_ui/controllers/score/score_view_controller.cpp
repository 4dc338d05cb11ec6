/*
 * Finds the current show's score, reads it on a thread and hands the view its pages as image URLs;
 * it also moves the player when a page is turned. StartRead ends any earlier read and starts the
 * thread, which sets a promise and then queues FinishRead on the controller's own thread.
 * LoadScorePages waits a while for the same result, so FinishRead can be reached twice, and the
 * first call to find the result ready takes it. While the view is hidden the URLs wait in
 * pageUrls_ until it is shown.
 */
#include "score_view_controller.h"

#include "checked_connect.h"
#include "score_page_provider.h"

#include "kivo_core/current_show.h"
#include "kivo_player_core/interface.h"
#include "kivo_security/key_data_file.h"
#include "kivo_security/score_file_reader.h"

#include <QDebug>
#include <QDir>
#include <QMetaObject>
#include <QVariant>

#include <string>

namespace kivo::qt {

namespace {

const char* const kScoreFailedTitle = "Loading Score Failed";

std::string ScoreFailedMessage(const QString& file, const std::string& reason)
{
    return "The show's score \"" + file.toStdString() + "\" could not be read: " + reason
        + "\n\nThe music can still be played.";
}

// The show's own score is named after the show; a file planted beside it
// does not win. Without it the first by name, whatever the folder's order.
QString ChooseScoreFile(const QStringList& sortedNames, const QString& showName)
{
    const QString own = showName + QStringLiteral(".score");
    // The list must not be empty, which FindScoreFile sees to. Of "a.score" and "demo.score", the
    // show "demo" reads "demo.score" and a show of another name "a.score".
    const QString chosen = sortedNames.contains(own) ? own : sortedNames.front();
    if (sortedNames.size() > 1)
        qWarning() << "The show folder holds" << sortedNames.size() << "score files; reading" << chosen;
    return chosen;
}

} // namespace

ScoreViewController::ScoreViewController(QObject* scoreView, std::shared_ptr<Interface> player,
                                         std::shared_ptr<kivo::CurrentShow> currentShow, QQmlEngine* engine)
    : QmlController(scoreView, engine)
    , player_(std::move(player))
    , currentShow_(std::move(currentShow))
{
    if (!scoreView)
        return;
    CheckedConnect(scoreView, SIGNAL(pageChanged(int)), this, SLOT(currentPageChanged_(int)));
    CheckedConnect(scoreView, SIGNAL(visibleChanged()), this, SLOT(visibleChanged_()));
}

ScoreViewController::~ScoreViewController()
{
    // The reading thread posts its end to this controller.
    StopRead();
}

void ScoreViewController::StopRead()
{
    if (!reader_.joinable())
        return;
    stop_.Request();
    reader_.join();
    // Reset only after the join: any earlier, the running read could miss the request; left out,
    // the next read would be stopped at once.
    stop_.Reset();
}

void ScoreViewController::LoadScorePages()
{
    StartRead();
    // A read that ends within the wait is shown before this returns; a longer one is finished by
    // the queued call. The future is already taken when StartRead found no file.
    if (reading_.valid() && reading_.wait_for(patience_) == std::future_status::ready)
        FinishRead();
}

void ScoreViewController::visibleChanged_()
{
    QObject* view = GetQmlObject();
    if (!pagesWaiting_ || !view || !view->property("visible").toBool())
        return;
    // Cleared so that hiding and showing the view again does not set the same pages anew.
    pagesWaiting_ = false;
    ShowPages(pageUrls_);
}

void ScoreViewController::StartRead()
{
    // The pages of an earlier read would be dropped unseen.
    StopRead();
    pageUrls_.clear();
    scoreFile_.clear();
    pagesWaiting_ = false;
    // Empties the view at once, so the pages of the last score are not shown during the read.
    ShowPages({});
    std::optional<std::filesystem::path> file;
    std::filesystem::path keyData;
    std::string failed;
    try {
        file = FindScoreFile();
        if (file)
            keyData = currentShow_->GetKeyDataFilePath();
    } catch (const std::exception& failure) {
        // The score may have been found before the key data's path failed; dropping it sends this
        // case down the failure path below.
        file.reset();
        failed = failure.what();
    }
    if (!file) {
        if (failed.empty())
            qDebug() << "No .score file found.";
        // Without a file to read, a result that is ready at once goes through FinishRead as well,
        // so scoreRead is emitted here too. An empty reason raises no error.
        std::promise<ScoreRead> none;
        none.set_value({{}, failed});
        reading_ = none.get_future();
        FinishRead();
        return;
    }
    auto promise = std::make_shared<std::promise<ScoreRead>>();
    reading_ = promise->get_future();
    // The thread works on copies of the paths and the name. It reaches stop_ through this, which
    // holds because the destructor joins the thread first.
    reader_ = std::thread([this, promise, path = *file, keyData, name = scoreFile_] {
        // The result is set before the call is queued, so that FinishRead finds it ready.
        promise->set_value(ReadPages(path, keyData, name, stop_));
        // Queued: discarded with the controller, which waits for this thread.
        QMetaObject::invokeMethod(this, [this] { FinishRead(); }, Qt::QueuedConnection);
    });
}

void ScoreViewController::FinishRead()
{
    // Taken already when the load waited for it; or the end of an earlier
    // read, posted before this one began.
    if (!reading_.valid() || reading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    // Taking the result makes the future invalid; a second call for the same read then returns at
    // the check above.
    ScoreRead read = reading_.get();
    // Without a provider pageUrls_ stays empty, as StartRead left it.
    if (ScorePageProvider* provider = ScorePageProvider::Of(engine_))
        pageUrls_ = provider->Hold(std::move(read.pages));
    else if (!read.pages.isEmpty())
        qWarning() << "The QML engine has no score page provider: the score is not shown.";
    // The view decodes the pages through the provider only once it is shown.
    QObject* view = GetQmlObject();
    pagesWaiting_ = view && !view->property("visible").toBool();
    if (!pagesWaiting_)
        ShowPages(pageUrls_);
    if (!read.failed.empty())
        emit error(ScoreFailedMessage(scoreFile_, read.failed), kScoreFailedTitle);
    emit scoreRead();
}

std::optional<std::filesystem::path> ScoreViewController::FindScoreFile()
{
    // Paths pass through UTF-8 in both directions, as QString's std::string conversions expect, so
    // that names with other than ASCII letters survive on every platform.
    const QDir folder(QString::fromStdString(currentShow_->GetCurrentShowFolder().u8string()));
    // Sorted by name, since ChooseScoreFile falls back on the first.
    const QStringList scores = folder.entryList({QStringLiteral("*.score")}, QDir::Files, QDir::Name);
    if (scores.isEmpty())
        return std::nullopt;
    scoreFile_ = ChooseScoreFile(scores, QString::fromStdString(currentShow_->GetCurrentShowInfo().GetShowName()));
    return std::filesystem::u8path(folder.filePath(scoreFile_).toStdString());
}

// Runs on the reading thread and works from its arguments alone. Exceptions are turned into a
// result here: one that left the thread's function would end the program.
ScoreViewController::ScoreRead ScoreViewController::ReadPages(const std::filesystem::path& file,
                                                             const std::filesystem::path& keyData, const QString& name,
                                                             const kit::StopRequest& stop)
{
    ScoreRead done;
    try {
        // The key data is read only now: a show without a score needs none.
        const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Read(keyData);
        kivo_sec::ScoreFileReader::Result read =
            kivo_sec::ScoreFileReader::ReadFile(file, keys, kivo_sec::ScoreFileReader::Limits(), stop);
        done.pages.reserve(read.pages.size());
        for (kivo_sec::ScoreFileReader::Page& page : read.pages)
            done.pages.append(std::move(page.png));
        if (!read.problem.isEmpty()) {
            qWarning() << "Reading the score" << name << "stopped:" << read.problem;
            // Pages read before the problem are still shown and the problem is only logged; it
            // becomes an error for the user when there are none.
            if (done.pages.isEmpty())
                done.failed = read.problem.toStdString();
        }
    } catch (const kit::StopRequest::Stopped&) {
        // Nobody waits for these pages any more.
        qDebug() << "Reading the score" << name << "was stopped.";
        // The reason stays empty, so a stopped read raises no error.
        done.pages.clear();
    } catch (const std::exception& failure) {
        qWarning() << "Reading the score" << name << "failed:" << failure.what();
        done.pages.clear();
        done.failed = failure.what();
    } catch (...) {
        done.pages.clear();
        done.failed = "it could not be read.";
    }
    return done;
}

void ScoreViewController::ShowPages(const QStringList& urls)
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    CheckedSetProperty(view, "imageListModel", QVariant::fromValue(urls));
    // Queued, so the view updates its images from the event loop, with the new list already set.
    QMetaObject::invokeMethod(view, "updateImages", Qt::QueuedConnection);
}

void ScoreViewController::SetCurrentPage(unsigned int page)
{
    // Pages count from 1 and the view's index from 0: page 1 is index 0.
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "currentIndex", static_cast<int>(page) - 1);
}

void ScoreViewController::currentPageChanged_(int newIndex)
{
    if (!player_)
        return;
    // Failures are caught here, as Qt does not support exceptions passing out of a slot into its
    // signal code.
    try {
        const bool wasPlaying = player_->GetIsPlaying();
        // Paused while the position changes, and started again below only if it was playing.
        if (wasPlaying)
            player_->Pause(false);
        const auto [songNumber, tick] = player_->LookupPage(newIndex);
        // A page of the same song needs only a seek; one of another song loads that song at the
        // page's tick.
        if (songNumber == player_->GetCurrentSongNumber())
            player_->Seek(tick);
        else
            player_->LoadSongAtTime(songNumber, tick);
        if (wasPlaying)
            player_->Play();
    } catch (const std::exception& failure) {
        qWarning() << "Turning the score to page" << newIndex << "failed:" << failure.what();
    } catch (...) {
        qWarning() << "Turning the score to page" << newIndex << "failed.";
    }
}

} // namespace kivo::qt
