// libFuzzer target for the check a downloaded show's files pass before they
// are installed. The first byte picks the file that arrives (show file, key
// data, score, output-path device file), the rest is its content; a score's
// content is enciphered with the show's keys first, so that the archive
// reader behind the cipher is reached.
#include "staged_show_check.h"

#include "kivo_security/cipher_file_writer.h"
#include "kivo_security/key_data_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

struct Folders
{
    Folders()
    {
        if (!show.isValid() || !staged.isValid())
            std::abort();
        kivo_sec::KeyDataFile::Write(show.filePath("show.keydata").toStdString(), keys);
    }

    QTemporaryDir show;
    QTemporaryDir staged;
    kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Generate();
};

const char* const kNames[] = {"show.json", "show.keydata", "Fuzz Show.score", "outputpathdevices.json"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Folders folders;
    if (size == 0)
        return 0;
    const int kind = data[0] % 4;
    const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path = folders.staged.filePath(kNames[kind]).toStdString();
    if (kind == 2) {
        kivo_sec::CipherFileWriter::Write(path, content, folders.keys);
    } else {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(content.data(), static_cast<qint64>(content.size())) != static_cast<qint64>(content.size()))
            std::abort();
    }
    try {
        kivo::qt::StagedShowCheck(folders.show.path().toStdString(), "Fuzz Show")({{kNames[kind], path}});
    } catch (const std::runtime_error&) {
    }
    QFile::remove(QString::fromStdString(path));
    return 0;
}
