/*
 * Shows the pages of a show's score and ties page turns to the player. Loading finds the score
 * file, decrypts it into a stream, cuts off the header, reads the pages from the remaining archive
 * and hands their URLs to the QML view. A show without a score simply gets an empty list, while a
 * score that cannot be read also raises an error signal. In the other direction, a page change in
 * the view moves the player to the song and tick of that page.
 */
#include "score_view_controller.h"

#include "score_page_reader.h"

#include "kivo_core/current_show.h"
#include "kivo_player_core/interface.h"
#include "kivo_security/key_data_file.h"
#include "kivo_security/security_error.h"
#include "kivo_security/score_file_writer.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <QDebug>
#include <QDir>
#include <QMetaObject>
#include <QVariant>

#include <sstream>

namespace kivo::qt {

namespace {

const char* const kScoreFailedTitle = "Loading Score Failed";

std::string ScoreFailedMessage(const std::string& reason)
{
    return "The show's score could not be read: " + reason + "\n\nThe music can still be played.";
}

} // namespace

ScoreViewController::ScoreViewController(QObject* scoreView, std::shared_ptr<Interface> player,
                                         std::shared_ptr<kivo::CurrentShow> currentShow, QQmlEngine* engine)
    : QmlController(scoreView, engine)
    , player_(std::move(player))
    , currentShow_(std::move(currentShow))
{
    if (scoreView)
        connect(scoreView, SIGNAL(pageChanged(int)), this, SLOT(currentPageChanged_(int)));
}

ScoreViewController::~ScoreViewController() = default;

void ScoreViewController::LoadScorePages()
{
    // Cleared before anything can fail, so every way out of the load shows either the new pages or
    // none, not those of the show before.
    pages_.clear();
    pageUrls_.clear();
    try {
        // False means there is no score file; the empty list has already been shown, and this is
        // not an error.
        if (!DecryptScoreFile())
            return;
        GenerateArchive();
    } catch (const std::exception& failure) {
        qWarning() << "Reading the score failed:" << failure.what();
        cipherStream_.reset();
        ShowPages();
        emit error(ScoreFailedMessage(failure.what()), kScoreFailedTitle);
        return;
    }

    const ScorePageReader::Result read = ScorePageReader::Read(archiveBytes_.data(), archiveBytes_.size());
    // The pages hold their own copies; the archive is not needed any more.
    std::vector<char>().swap(archiveBytes_);
    pages_ = read.pages;
    for (const auto& page : pages_)
        pageUrls_.append(page.second);
    // A problem does not discard the pages read before it. They are shown and the problem is only
    // logged; the user sees an error only when there is no page at all.
    if (!read.problem.isEmpty()) {
        qWarning() << "Reading the score stopped:" << read.problem;
        if (pages_.isEmpty())
            emit error(ScoreFailedMessage(read.problem.toStdString()), kScoreFailedTitle);
    }
    ShowPages();
}

bool ScoreViewController::DecryptScoreFile()
{
    const QDir folder(QString::fromStdString(currentShow_->GetCurrentShowFolder().u8string()));
    const QStringList scores =
        folder.entryList({QStringLiteral("*.score")}, QDir::Files, QDir::Unsorted);
    // Only the first match is used below, and the listing is unsorted, so a folder should hold a
    // single score.
    if (scores.isEmpty()) {
        qDebug() << "No .score file found.";
        ShowPages();
        return false;
    }
    // The key data is read only now: a show without a score needs none.
    const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Read(currentShow_->GetKeyDataFilePath());
    // Released first, so a constructor that throws leaves no stream of an earlier score behind.
    cipherStream_.reset();
    cipherStream_ = std::make_unique<kivo_sec::TwoFishCipherStream>(
        std::filesystem::u8path(folder.filePath(scores.front()).toStdString()), keys.first, keys.second);
    return true;
}

void ScoreViewController::GenerateArchive()
{
    std::stringstream& stream = cipherStream_->GetStream();
    stream.seekg(0, std::ios::end);
    // The size is the end position. A failed tellg gives -1, which the check against the header
    // length turns away as well, before the subtraction could go below zero.
    const std::streamoff size = stream.tellg();
    const auto header = static_cast<std::streamoff>(kivo_sec::ScoreFileWriter::kHeaderSize);
    if (size < header)
        throw kivo_sec::SecurityError("the score file is too short to hold a score.");
    // Equal sizes pass the check and give an empty archive: a file of just the header reads zero
    // bytes here.
    archiveBytes_.resize(static_cast<std::size_t>(size - header));
    stream.seekg(header, std::ios::beg);
    if (!stream.read(archiveBytes_.data(), static_cast<std::streamsize>(archiveBytes_.size())))
        throw kivo_sec::SecurityError("the score file's content could not be read.");
}

void ScoreViewController::ShowPages()
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    // The list is set at once but updateImages is queued, so the view has the new list by the time
    // it runs.
    view->setProperty("imageListModel", QVariant::fromValue(pageUrls_));
    QMetaObject::invokeMethod(view, "updateImages", Qt::QueuedConnection);
}

void ScoreViewController::SetCurrentPage(unsigned int page)
{
    // Pages count from 1 and the view's index from 0: page 1 becomes index 0, and page 0 becomes
    // -1.
    if (QObject* view = GetQmlObject())
        view->setProperty("currentIndex", static_cast<int>(page) - 1);
}

// Playback is paused for the jump and resumed only if it was running. A page of the current song
// needs a seek; one of another song has to load that song first. No exception may leave this slot,
// since Qt does not support throwing through a signal, hence the catch-all at the end.
void ScoreViewController::currentPageChanged_(int newIndex)
{
    if (!player_)
        return;
    try {
        const bool wasPlaying = player_->GetIsPlaying();
        if (wasPlaying)
            player_->Pause(false);
        const auto [songNumber, tick] = player_->LookupPage(newIndex);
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
