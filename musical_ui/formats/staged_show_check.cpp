/*
 * Test-reads the staged files and throws at the first one that fails, in the order show file, key
 * data with scores, device file. What the readers return is dropped, apart from a score's problem
 * text: the check is whether they read at all. A file that did not arrive is skipped, except that
 * new key data also brings in the score a start would choose. Source() decides for each score and
 * its keys whether the staged copy or the show's own is read, so the pair tested is the pair that
 * will stand in the folder afterwards.
 */
#include "staged_show_check.h"

#include "output_path_devices_file.h"

#include "kivo_core/current_show.h"
#include "kivo_player_core/show_file.h"
#include "kivo_security/key_data_file.h"
#include "kivo_security/score_file_reader.h"

#include "kit/stop_request.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <utility>

namespace kivo::qt {

namespace {

const char* const kScoreEnding = ".score";

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The readers name the file by the path they were given: the user knows it
// by its name in the show folder.
std::string Reason(const std::exception& error, const std::filesystem::path& staged, const std::string& name)
{
    std::string text = error.what();
    const std::string path = staged.string();
    // An empty path would be found at every position, and the loop below would insert the name
    // without end.
    if (path.empty())
        return text;
    // The search resumes behind the inserted name, so a name that contains the path is not
    // replaced again. With path /tmp/s/a.score, "Cannot open /tmp/s/a.score" becomes "Cannot open
    // a.score".
    for (std::size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + name.size()))
        text.replace(at, path.size(), name);
    return text;
}

// The readers' texts end with a full stop or without one; a text of ours
// follows.
std::string Sentence(const std::string& text)
{
    return !text.empty() && text.back() == '.' ? text : text + ".";
}

[[noreturn]] void Refuse(const std::string& name, const std::string& reason)
{
    throw std::runtime_error("The web service sent \"" + name + "\", which this application cannot read: "
                             + Sentence(reason));
}

// As the score view lists the folder: "*.score" in any case, no hidden file.
bool IsScoreName(const QString& name)
{
    // "A.SCORE" passes; ".a.score" and "parts/a.score" do not.
    return !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'))
        && name.endsWith(QLatin1String(kScoreEnding), Qt::CaseInsensitive);
}

} // namespace

StagedShowCheck::StagedShowCheck(std::filesystem::path showFolder, std::string showName,
                                 const std::atomic<bool>* cancel)
    : showFolder_(std::move(showFolder))
    , showName_(std::move(showName))
    , stop_(std::make_shared<kit::StopRequest>(cancel))
{
}

void StagedShowCheck::operator()(const Arrived& arrived) const
{
    CheckShowFile(arrived);
    CheckKeyDataAndScore(arrived);
    CheckDeviceFile(arrived);
}

void StagedShowCheck::CheckShowFile(const Arrived& arrived) const
{
    const auto file = arrived.find(kivo::player::ShowFile::fileName);
    if (file == arrived.end())
        return;
    try {
        kivo::player::ShowFile::Read(file->second.string());
    } catch (const std::exception& error) {
        Refuse(file->first, Reason(error, file->second, file->first));
    }
}

void StagedShowCheck::CheckDeviceFile(const Arrived& arrived) const
{
    const auto file = arrived.find(OutputPathDevicesFile::kFileName);
    if (file == arrived.end())
        return;
    try {
        OutputPathDevicesFile::Read(file->second.string());
    } catch (const std::exception& error) {
        Refuse(file->first, Reason(error, file->second, file->first));
    }
}

void StagedShowCheck::CheckKeyDataAndScore(const Arrived& arrived) const
{
    const std::string keyName = kivo::CurrentShow::kKeyDataFileName;
    const bool newKeys = arrived.count(keyName) != 0;
    if (newKeys) {
        // Read on its own first, so that damaged key data is reported under its own name and not
        // as a fault of a score, and is found even when there is no score.
        try {
            kivo_sec::KeyDataFile::Read(arrived.at(keyName));
        } catch (const std::exception& error) {
            Refuse(keyName, Reason(error, arrived.at(keyName), keyName));
        }
    }
    // Every score that arrived, and the one a start reads when the keys to
    // it are new.
    std::vector<std::string> scores;
    for (const auto& [name, path] : arrived)
        if (IsScoreName(FromUtf8(name)))
            scores.push_back(name);
    const std::string chosen = ChosenScore(arrived);
    // A chosen score that arrived is in the list already; this adds the show's own one, which must
    // still read with the new keys.
    if (newKeys && !chosen.empty() && arrived.count(chosen) == 0)
        scores.push_back(chosen);

    for (const std::string& name : scores) {
        const std::filesystem::path path = Source(arrived, name);
        // Without key data that reads no score can be shown: a score that
        // arrived is refused then, as is new key data the old score is not in.
        kivo_sec::ScoreFileReader::Result read;
        try {
            read = kivo_sec::ScoreFileReader::ReadFile(path, kivo_sec::KeyDataFile::Read(Source(arrived, keyName)),
                                                       kivo_sec::ScoreFileReader::Limits(), *stop_);
        } catch (const kit::StopRequest::Stopped&) {
            // Passed on unchanged, so that a cancelled check is not reported as an unreadable
            // file.
            throw;
        } catch (const std::exception& error) {
            const std::string reason = Reason(error, path, name);
            // The service did not send this score, so the message blames the key data that no
            // longer fits it.
            if (arrived.count(name) == 0)
                throw std::runtime_error("The web service sent \"" + keyName + "\", with which the score \"" + name
                                         + "\" cannot be read: " + Sentence(reason));
            Refuse(name, reason);
        }
        // The reader can also report a problem in its result without throwing.
        if (!read.problem.isEmpty())
            Refuse(name, read.problem.toStdString());
    }
}

std::string StagedShowCheck::ChosenScore(const Arrived& arrived) const
{
    const QDir folder(FromUtf8(showFolder_.u8string()));
    QStringList names =
        folder.entryList({QLatin1String("*") + QLatin1String(kScoreEnding)}, QDir::Files, QDir::Name);
    // Adds the arrived names to those in the folder, each once, to get the list as it will be
    // after the replacement. They are appended at the end, hence the sort below.
    for (const auto& [name, path] : arrived) {
        const QString text = FromUtf8(name);
        if (IsScoreName(text) && !names.contains(text))
            names.append(text);
    }
    if (names.isEmpty())
        return {};
    names.sort();
    // The score named after the show wins, compared with case; otherwise the first in sorted
    // order. With a.score and b.score, a show named b gets b.score and a show named c gets
    // a.score.
    const QString own = FromUtf8(showName_) + QLatin1String(kScoreEnding);
    return (names.contains(own) ? own : names.front()).toStdString();
}

std::filesystem::path StagedShowCheck::Source(const Arrived& arrived, const std::string& name) const
{
    const auto file = arrived.find(name);
    return file != arrived.end() ? file->second : showFolder_ / std::filesystem::u8path(name);
}

} // namespace kivo::qt
