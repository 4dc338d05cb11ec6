#include "score_view_controller.h"

#include "checked_connect.h"
#include "score_page_reader.h"

#include "kivo_core/current_show.h"
#include "kivo_player_core/interface.h"
#include "kivo_security/key_data_file.h"
#include "kivo_security/security_error.h"
#include "kivo_security/score_file_writer.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QVariant>

#include <sstream>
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
    if (scoreView)
        CheckedConnect(scoreView, SIGNAL(pageChanged(int)), this, SLOT(currentPageChanged_(int)));
}

ScoreViewController::~ScoreViewController() = default;

void ScoreViewController::LoadScorePages()
{
    pages_.clear();
    pageUrls_.clear();
    scoreFile_.clear();
    std::string failed;
    try {
        if (!DecryptScoreFile())
            return;
        GenerateArchive();
        ScorePageReader::Result read = ScorePageReader::Read(archiveBytes_.data(), archiveBytes_.size());
        // The pages hold their own copies; the archive is not needed any more.
        std::vector<char>().swap(archiveBytes_);
        pages_ = std::move(read.pages);
        for (const auto& page : pages_)
            pageUrls_.append(page.second);
        if (!read.problem.isEmpty()) {
            qWarning() << "Reading the score" << scoreFile_ << "stopped:" << read.problem;
            if (pages_.isEmpty())
                failed = read.problem.toStdString();
        }
    } catch (const std::exception& failure) {
        qWarning() << "Reading the score" << scoreFile_ << "failed:" << failure.what();
        std::vector<char>().swap(archiveBytes_);
        cipherStream_.reset();
        pages_.clear();
        pageUrls_.clear();
        failed = failure.what();
    }
    ShowPages();
    if (!failed.empty())
        emit error(ScoreFailedMessage(scoreFile_, failed), kScoreFailedTitle);
}

bool ScoreViewController::DecryptScoreFile()
{
    const QDir folder(QString::fromStdString(currentShow_->GetCurrentShowFolder().u8string()));
    const QStringList scores = folder.entryList({QStringLiteral("*.score")}, QDir::Files, QDir::Name);
    if (scores.isEmpty()) {
        qDebug() << "No .score file found.";
        ShowPages();
        return false;
    }
    scoreFile_ = ChooseScoreFile(scores, QString::fromStdString(currentShow_->GetCurrentShowInfo().GetShowName()));
    const QFileInfo file(folder.filePath(scoreFile_));
    if (file.size() > kMaxScoreFileBytes)
        throw kivo_sec::SecurityError("the file is " + std::to_string(file.size() >> 20) + " MB, more than the "
                                      + std::to_string(kMaxScoreFileBytes >> 20) + " MB a score may have.");
    // The key data is read only now: a show without a score needs none.
    const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Read(currentShow_->GetKeyDataFilePath());
    cipherStream_.reset();
    cipherStream_ = std::make_unique<kivo_sec::TwoFishCipherStream>(
        std::filesystem::u8path(file.filePath().toStdString()), keys.first, keys.second);
    return true;
}

void ScoreViewController::GenerateArchive()
{
    std::stringstream& stream = cipherStream_->GetStream();
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    const auto header = static_cast<std::streamoff>(kivo_sec::ScoreFileWriter::kHeaderSize);
    if (size < header)
        throw kivo_sec::SecurityError("the score file is too short to hold a score.");
    archiveBytes_.resize(static_cast<std::size_t>(size - header));
    stream.seekg(header, std::ios::beg);
    if (!stream.read(archiveBytes_.data(), static_cast<std::streamsize>(archiveBytes_.size())))
        throw kivo_sec::SecurityError("the score file's content could not be read.");
    // The archive is held once: the stream's copy goes.
    stream.str(std::string());
}

void ScoreViewController::ShowPages()
{
    QObject* view = GetQmlObject();
    if (!view)
        return;
    CheckedSetProperty(view, "imageListModel", QVariant::fromValue(pageUrls_));
    QMetaObject::invokeMethod(view, "updateImages", Qt::QueuedConnection);
}

void ScoreViewController::SetCurrentPage(unsigned int page)
{
    if (QObject* view = GetQmlObject())
        CheckedSetProperty(view, "currentIndex", static_cast<int>(page) - 1);
}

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
