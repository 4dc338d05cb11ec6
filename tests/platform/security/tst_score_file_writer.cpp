/*
 * Writes a score archive under a key, decrypts it again and checks that the pages come back byte
 * for byte; page names the writer must refuse are tried as well. Data goes from generated PNG
 * bytes through ScoreFileWriter to disk, back through TwoFishCipherStream as one string, and after
 * the header is cut off through libarchive into a map of name to content. The tests share one
 * temporary folder, so the rows of the round trip overwrite the same two files. The refusal test
 * therefore needs a file name that no successful write uses.
 */
#include "kivo_security/key_data_file.h"
#include "kivo_security/score_file_writer.h"
#include "kivo_security/security_error.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <archive.h>
#include <archive_entry.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using kivo_sec::ScoreFileWriter;
using kivo_sec::ScorePage;

namespace {

// The seed sets the red channel: 1, 2 and 10 give 40, 80 and 144 (400 % 256). The pages thus
// differ in their bytes, and a mix-up between archive entries shows in the comparison.
std::string Png(int seed)
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(QColor(seed * 40 % 256, 255, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Reads the archive the way the score view does: from memory, any filter.
std::map<std::string, std::string> ReadArchive(const std::string& bytes)
{
    std::map<std::string, std::string> entries;
    archive* a = archive_read_new();
    archive_read_support_format_tar(a);
    archive_read_support_filter_all(a);
    if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
        archive_read_free(a);
        // An archive that can't be opened yields an empty map, which the caller notices by the
        // entry count.
        return entries;
    }
    archive_entry* entry = nullptr;
    // End of archive and a damaged header both end the loop, so damage shows up as missing entries
    // and not as an error.
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        std::string data;
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while (archive_read_data_block(a, &block, &size, &offset) == ARCHIVE_OK)
            data.append(static_cast<const char*>(block), size);
        // A repeated name replaces the earlier entry, so duplicates also make the count too small.
        entries[archive_entry_pathname(entry)] = data;
    }
    archive_read_free(a);
    return entries;
}

} // namespace

class TestScoreFileWriter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;

private slots:
    void round_trip_through_key_data_file_data()
    {
        QTest::addColumn<bool>("gzip");
        QTest::newRow("gzip") << true;
        QTest::newRow("plain tar") << false;
    }

    void round_trip_through_key_data_file()
    {
        QFETCH(bool, gzip);
        const std::string keyPath = dir_.filePath("show.keydata").toStdString();
        const std::string scorePath = dir_.filePath("Show.score").toStdString();
        kivo_sec::KeyDataFile::Write(keyPath, kivo_sec::KeyDataFile::Generate());
        // Out of order and with one page in a subfolder: the name, folder included, has to
        // survive. Entries are looked up by name, so their order in the archive is not checked.
        const std::vector<ScorePage> pages = {{"page_002.png", Png(2)}, {"page_001.png", Png(1)},
                                              {"scans/page_010.png", Png(10)}};
        ScoreFileWriter::Write(scorePath, pages, kivo_sec::KeyDataFile::Read(keyPath),
                               gzip ? ScoreFileWriter::Compression::Gzip : ScoreFileWriter::Compression::None);

        // Read from disk again, so that decryption depends on nothing but the stored key file.
        const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Read(keyPath);
        kivo_sec::TwoFishCipherStream stream(scorePath, keys.first, keys.second);
        const std::string decoded = stream.GetStream().str();
        // Guards the fixed offsets below; a shorter text would be indexed past its end.
        QVERIFY(decoded.size() > ScoreFileWriter::kHeaderSize);
        // The length is given because the eighth byte is a NUL, at which a plain literal would end
        // after seven.
        QCOMPARE(decoded.substr(0, 8), std::string("KVSCORE\0", 8));
        QCOMPARE(int(static_cast<unsigned char>(decoded[10])), 3);
        // Bit 0 of byte 12 tells whether the archive is compressed.
        QCOMPARE(int(decoded[12] & 1), gzip ? 1 : 0);
        // 1f 8b is the signature that opens a gzip stream; it has to follow the header directly.
        if (gzip)
            QCOMPARE(decoded.substr(16, 2), std::string("\x1f\x8b"));

        const auto entries = ReadArchive(decoded.substr(ScoreFileWriter::kHeaderSize));
        QCOMPARE(entries.size(), pages.size());
        for (const ScorePage& page : pages) {
            QCOMPARE(entries.at(page.name), page.png);
            QVERIFY(!QImage::fromData(QByteArray::fromStdString(entries.at(page.name)), "PNG").isNull());
        }
    }

    void bad_page_name_writes_nothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("not a png") << "notes.txt";
        QTest::newRow("hidden") << "._page1.png";
        QTest::newRow("climbs out") << "../page1.png";
        QTest::newRow("absolute") << "/tmp/page1.png";
    }

    void bad_page_name_writes_nothing()
    {
        QFETCH(QString, name);
        const std::string path = dir_.filePath("refused.score").toStdString();
        // The good page comes first, so a writer that created its output before checking the
        // second name would leave a file behind and fail the last check.
        QVERIFY_THROWS_EXCEPTION(kivo_sec::SecurityError,
                                 ScoreFileWriter::Write(path, {{"page_001.png", Png(1)}, {name.toStdString(), Png(2)}},
                                                        kivo_sec::KeyDataFile::Generate()));
        QVERIFY(!QFile::exists(QString::fromStdString(path)));
    }
};

// QImage needs no GUI application, so this runs without a display.
QTEST_GUILESS_MAIN(TestScoreFileWriter)
#include "tst_score_file_writer.moc"
