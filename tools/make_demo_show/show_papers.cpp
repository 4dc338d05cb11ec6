/*
 * Writes the artwork, the director data, the key data and the score into a show folder, in that
 * order. The first failure throws and leaves the files before it in place. The folder must already
 * exist, as QSaveFile does not make folders.
 */
#include "show_papers.h"

#include "album_artwork.h"
#include "score_pages.h"

#include "kivo_core/current_show.h"

#include "kivo_security/key_data_file.h"
#include "kivo_security/score_file_writer.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSaveFile>

#include <filesystem>
#include <stdexcept>

namespace kivo::demo {

void WriteShowPapers(const std::string& folder, const kivo::player::ShowData& show, const std::string& scoreName)
{
    const QDir dir(QString::fromStdString(folder));
    if (!WriteAlbumArtwork(dir.filePath(QStringLiteral("AlbumArtwork.jpg")), QString::fromStdString(show.name)))
        throw std::runtime_error("Cannot write the album artwork in " + folder);

    // The upload's authorisation block: an opaque token of this show.
    QByteArray token(32, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), token.size() / 4);
    QSaveFile director(dir.filePath(QStringLiteral("director.data")));
    // The tests run left to right, so commit, which puts the file in place under its name, is
    // reached only after a full write.
    if (!director.open(QIODevice::WriteOnly) || director.write(token) != token.size() || !director.commit())
        throw std::runtime_error("Cannot write the director data in " + folder);

    // The show's key data and the score enciphered with it.
    const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Generate();
    // The same keys go to both writers; a score enciphered with other keys would not match this
    // file.
    kivo_sec::KeyDataFile::Write(std::filesystem::u8path(folder) / kivo::CurrentShow::kKeyDataFileName, keys);
    kivo_sec::ScoreFileWriter::Write(std::filesystem::u8path(folder) / scoreName, RenderScorePages(show), keys);
}

} // namespace kivo::demo
