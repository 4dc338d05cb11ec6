// The score file reader over files and archives from the score writer and by
// hand.
#include "score_bomb.h"

#include "process_status.h"

#include "kivo_security/key_data_file.h"
#include "kivo_security/score_file_reader.h"
#include "kivo_security/score_file_writer.h"
#include "kivo_security/security_error.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <memory>

using kivo_sec::ScoreFileReader;

namespace {

// Compression put around a hand-made tar. The reader takes the first three of these only in part:
// bzip2 is among the refused ones, as is xz.
enum class Filter { None, Gzip, Bzip2, Xz };

struct Entry
{
    std::string name;
    std::string data;
};

// Write callback for libarchive: target is the string given to archive_write_open. Returning the
// full size tells the library that the whole block was taken.
la_ssize_t Append(archive*, void* target, const void* data, size_t size)
{
    static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
}

// A tar with any names, which the score writer would refuse.
std::string HandTar(const std::vector<Entry>& entries, Filter filter)
{
    std::string out;
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive* a = writer.get();
    // Names reach the archive as given, in list order, so hidden files, folders and odd extensions
    // can be tried.
    archive_write_set_format_ustar(a);
    switch (filter) {
    case Filter::None: break;
    case Filter::Gzip: archive_write_add_filter_gzip(a); break;
    case Filter::Bzip2: archive_write_add_filter_bzip2(a); break;
    case Filter::Xz: archive_write_add_filter_xz(a); break;
    }
    // Without this the last block would be padded, and the bytes would no longer end with the
    // archive's own data.
    archive_write_set_bytes_in_last_block(a, 1);
    if (archive_write_open(a, &out, nullptr, Append, nullptr) != ARCHIVE_OK)
        qFatal("cannot open the test archive: %s", archive_error_string(a));
    for (const Entry& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.data.size()));
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_write_header(a, entry.get());
        archive_write_data(a, e.data.data(), e.data.size());
    }
    // Writes the end of the archive and flushes the filter, so it has to come before the string is
    // returned.
    archive_write_close(a);
    return out;
}

// One raw ustar header block and its data padded to 512 bytes.
std::string RawTarEntry(const std::string& name, char type, const std::string& data)
{
    std::string header(512, '\0');
    // Overwrites in place, so the header stays 512 bytes. A name must fit in the 100 bytes before
    // the mode field.
    auto put = [&](std::size_t at, const std::string& text) { header.replace(at, text.size(), text); };
    put(0, name);
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    char size[12];
    // Eleven octal digits and a closing zero: 712 bytes of data give 00000001310.
    std::snprintf(size, sizeof size, "%011o", static_cast<unsigned>(data.size()));
    put(124, size);
    put(136, "00000000000");
    header[156] = type;
    put(257, std::string("ustar\0", 6));
    put(263, "00");
    // The checksum is taken with its own field filled with spaces, so this must come before the
    // sum.
    header.replace(148, 8, 8, ' ');
    unsigned sum = 0;
    for (unsigned char c : header)
        sum += c;
    char check[8];
    std::snprintf(check, sizeof check, "%06o", sum);
    // Six octal digits and a zero go in; the eighth byte of the field keeps its space.
    header.replace(148, 7, std::string(check, 6) + '\0');
    std::string padded = data;
    // Rounds up to whole blocks: 712 bytes become 1024, 11 become 512, and none stay none.
    padded.resize((data.size() + 511) / 512 * 512, '\0');
    return header + padded;
}

std::string WriterArchive(const std::vector<kivo_sec::ScorePage>& pages, kivo_sec::ScoreFileWriter::Compression c)
{
    // Build puts a header of its own before the archive. ReadArchive expects the archive alone, so
    // the header is cut off.
    return kivo_sec::ScoreFileWriter::Build(pages, c).substr(kivo_sec::ScoreFileWriter::kHeaderSize);
}

// Page bytes that tell the pages apart: the reader does not decode them.
std::string Png(const std::string& tag)
{
    // 708 bytes besides the tag, so Png("a") has 709. The small caps and the cut offset in the
    // rows below count on this size.
    return std::string("\x89PNG\r\n\x1a\n", 8) + tag + std::string(700, char(tag.size()));
}

using Writer = kivo_sec::ScoreFileWriter;

// The highest resident size of the process so far, in kilobytes on Linux. It never goes down, so a
// difference of two readings shows only growth past the earlier peak.
long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray Bytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The ways a whole file is made unusable, each built in refusesTheFile.
enum class FileFault { PastTheCap, TooShort, OtherKeys };

} // namespace

Q_DECLARE_METATYPE(Writer::Compression)
Q_DECLARE_METATYPE(FileFault)

class TestScoreFileReader : public QObject
{
    Q_OBJECT

private slots:
    void readsPages_data()
    {
        QTest::addColumn<QByteArray>("archiveBytes");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QStringList>("contents"); // the tag of each page, in order
        // Whether the reader reports a problem at all; the text itself is checked by the cap
        // tests.
        QTest::addColumn<bool>("problem");

        // Out of order on purpose: the reader must return the pages by number, not in archive
        // order.
        const std::vector<kivo_sec::ScorePage> three = {
            {"page_003.png", Png("c")}, {"page_001.png", Png("a")}, {"page_002.png", Png("b")}};
        auto bytes = [](const std::string& s) { return QByteArray(s.data(), static_cast<int>(s.size())); };

        QTest::newRow("writer, plain") << bytes(WriterArchive(three, Writer::Compression::None)) << QList<int>{1, 2, 3}
                                       << QStringList{"a", "b", "c"} << false;
        QTest::newRow("writer, gzip") << bytes(WriterArchive(three, Writer::Compression::Gzip)) << QList<int>{1, 2, 3}
                                      << QStringList{"a", "b", "c"} << false;
        // Sorting by name would put p10 before p2, so this row also shows that numbers are
        // compared as numbers.
        const std::vector<Entry> mixed = {
            {"p10.png", Png("ten")}, {"p2.png", Png("two")}, {"._p1.png", Png("fork")}, {"notes.txt", "notes"}};
        QTest::newRow("hidden and other files left out") << bytes(HandTar(mixed, Filter::None)) << QList<int>{2, 10}
                                                         << QStringList{"two", "ten"} << false;
        // A page without a number counts as 0, which sorts it before page 1.
        QTest::newRow("cover first") << bytes(HandTar({{"page_1.png", Png("one")}, {"cover.png", Png("cover")}},
                                                      Filter::Gzip))
                                     << QList<int>{0, 1} << QStringList{"cover", "one"} << false;
        // Only digits right before the extension count: "12a" gives 0 and the folder 2024 is
        // ignored. The file ending in ".PNG" is left out, since the match is case-sensitive.
        QTest::newRow("digits before the extension")
            << bytes(HandTar({{"score/p_12.png", Png("twelve")}, {"12a.png", Png("none")},
                              {"2024/page3.png", Png("three")}, {"upper.PNG", Png("upper")}},
                             Filter::None))
            << QList<int>{0, 3, 12} << QStringList{"none", "three", "twelve"} << false;
        // The page inside is sound, so the compression alone is what gets the archive refused.
        QTest::newRow("bzip2 refused") << bytes(HandTar({{"p1.png", Png("one")}}, Filter::Bzip2)) << QList<int>{}
                                       << QStringList{} << true;
        QTest::newRow("xz refused") << bytes(HandTar({{"p1.png", Png("one")}}, Filter::Xz)) << QList<int>{}
                                    << QStringList{} << true;
        // No pages is a valid result, not a problem.
        QTest::newRow("empty archive") << bytes(WriterArchive({}, Writer::Compression::Gzip)) << QList<int>{}
                                       << QStringList{} << false;

        // Cut inside the third entry's data: the first two are kept.
        const std::string plain = WriterArchive(three, Writer::Compression::None);
        // Each page takes one header block and two data blocks, so two pages fill 6 * 512 bytes
        // and the third header ends at 7 * 512. The cut falls 100 bytes into page 2, which was
        // written last; pages 3 and 1 remain.
        const std::size_t thirdData = 7 * 512 + 100;
        QTest::newRow("truncated") << bytes(plain.substr(0, thirdData)) << QList<int>{1, 3}
                                   << QStringList{"a", "c"} << true;
        const std::string zipped = WriterArchive(three, Writer::Compression::Gzip);
        // Half of the compressed stream gives no whole page here, but the damage is still
        // reported.
        QTest::newRow("truncated gzip") << bytes(zipped.substr(0, zipped.size() / 2)) << QList<int>{}
                                        << QStringList{} << true;

        // A malformed pax record only warns; the page after it is read.
        const std::string warned = RawTarEntry("PaxHeader/p4.png", 'x', "bad record\n")
            + RawTarEntry("p4.png", '0', Png("four")) + std::string(1024, '\0');
        // The zero bytes at the end are the two empty blocks that close a tar. The expected flag
        // is false because a warning must not count as a problem.
        QTest::newRow("header warning") << bytes(warned) << QList<int>{4} << QStringList{"four"} << false;
    }

    void readsPages()
    {
        QFETCH(QByteArray, archiveBytes);
        QFETCH(QList<int>, numbers);
        QFETCH(QStringList, contents);
        QFETCH(bool, problem);

        const ScoreFileReader::Result result =
            ScoreFileReader::ReadArchive(archiveBytes.constData(), static_cast<std::size_t>(archiveBytes.size()));
        QList<int> readNumbers;
        QStringList readContents;
        for (const ScoreFileReader::Page& page : result.pages) {
            readNumbers.append(page.number);
            QVERIFY(page.png.startsWith("\x89PNG\r\n\x1a\n"));
            // Skips the 8 signature bytes and takes what is left after the 708 fixed ones, which
            // is the tag.
            readContents.append(QString::fromLatin1(page.png.mid(8, page.png.size() - 708)));
        }
        QCOMPARE(readNumbers, numbers);
        QCOMPARE(readContents, contents);
        QCOMPARE(!result.problem.isEmpty(), problem);
    }

    // An archive past a cap is refused whole, before the bytes past the cap
    // are held.
    void refusesPastTheCaps_data()
    {
        QTest::addColumn<QByteArray>("archiveBytes");
        QTest::addColumn<int>("pageCap");
        QTest::addColumn<int>("pagesCap");
        QTest::addColumn<int>("entryCap");
        QTest::addColumn<QString>("problem");

        const ScoreFileReader::Limits real;
        // 256 MB of zeros compress to a small archive, so only the unpacked size can trip the cap,
        // here 64 MB.
        QTest::newRow("page of 256 MB, real caps")
            << Bytes(fixture::ZeroPagesTar("p1.png", 256LL << 20)) << int(real.pageBytes) << int(real.pagesBytes)
            << real.entries << "The page p1.png is larger than 67108864 bytes.";
        std::vector<Entry> many;
        // The bound is inclusive, which makes one entry more than allowed. They are empty text
        // files, so entries count even when they are not pages.
        for (int i = 0; i <= real.entries; ++i)
            many.push_back({"notes/" + std::to_string(i) + ".txt", std::string()});
        QTest::newRow("10001 entries, real caps") << Bytes(HandTar(many, Filter::Gzip)) << int(real.pageBytes)
                                                  << int(real.pagesBytes) << real.entries
                                                  << "The archive has more than 10000 entries.";
        // The first page has exactly 709 bytes and fits; the second has 710. The result must still
        // hold no pages, not even the first.
        QTest::newRow("page past a small cap") << Bytes(HandTar({{"p1.png", Png("a")}, {"p2.png", Png("bb")}}, Filter::None))
                                               << 709 << 10000 << 10 << "The page p2.png is larger than 709 bytes.";
        // Each page fits by itself. Two make 1418 bytes, and the third brings the total to 2127,
        // past 2000.
        QTest::newRow("pages past the total") << Bytes(HandTar({{"p1.png", Png("a")}, {"p2.png", Png("b")}, {"p3.png", Png("c")}}, Filter::Gzip))
                                              << 10000 << 2000 << 10 << "The pages take more than 2000 bytes.";
        // The text file is the second entry, so p2.png is the third and goes past the cap of two.
        QTest::newRow("entries past a small cap")
            << Bytes(HandTar({{"p1.png", Png("a")}, {"x.txt", ""}, {"p2.png", Png("b")}}, Filter::None)) << 10000
            << 10000 << 2 << "The archive has more than 2 entries.";
    }

    void refusesPastTheCaps()
    {
        QFETCH(QByteArray, archiveBytes);
        QFETCH(int, pageCap);
        QFETCH(int, pagesCap);
        QFETCH(int, entryCap);
        QFETCH(QString, problem);
        ScoreFileReader::Limits limits;
        limits.pageBytes = pageCap;
        limits.pagesBytes = pagesCap;
        limits.entries = entryCap;
        // Read after the archive was fetched, so its compressed bytes are not counted. The limit
        // of 96 MB lies above the 64 MB page cap and well below the 256 MB the page would unpack
        // to.
        const long before = PeakKb();
        const ScoreFileReader::Result result =
            ScoreFileReader::ReadArchive(archiveBytes.constData(), static_cast<std::size_t>(archiveBytes.size()),
                                         limits);
        QCOMPARE(result.problem, problem);
        QVERIFY(result.pages.isEmpty());
        // Nothing near the bomb's size was held.
        QVERIFY2(PeakKb() - before < 96 * 1024, QByteArray::number(qint64(PeakKb() - before)).constData());
    }

    // The caps leave room for what they bound.
    void readsUpToTheCaps()
    {
        const QByteArray archiveBytes = Bytes(HandTar({{"p1.png", Png("a")}, {"x.txt", ""}, {"p2.png", Png("b")}}, Filter::None));
        ScoreFileReader::Limits limits;
        // Every cap is met exactly: 709 bytes a page, 1418 in total, three entries with the text
        // file. A comparison that refused equality would fail here.
        limits.pageBytes = 709;
        limits.pagesBytes = 2 * 709;
        limits.entries = 3;
        const ScoreFileReader::Result result =
            ScoreFileReader::ReadArchive(archiveBytes.constData(), static_cast<std::size_t>(archiveBytes.size()),
                                         limits);
        QCOMPARE(result.problem, QString());
        QCOMPARE(result.pages.size(), 2);
    }

    // What the writer writes comes back, through the cipher stream.
    void readsTheWritersFile_data()
    {
        QTest::addColumn<Writer::Compression>("compression");
        QTest::newRow("gzip") << Writer::Compression::Gzip;
        QTest::newRow("plain tar") << Writer::Compression::None;
    }

    void readsTheWritersFile()
    {
        QFETCH(Writer::Compression, compression);
        QTemporaryDir dir;
        const std::filesystem::path path = std::filesystem::u8path(dir.filePath("Show.score").toStdString());
        const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Generate();
        // Written in the order 2, 1 and with a folder in one name; the pages must come back as 1,
        // 2.
        Writer::Write(path, {{"page_002.png", Png("b")}, {"scans/page_001.png", Png("a")}}, keys, compression);

        const ScoreFileReader::Result result = ScoreFileReader::ReadFile(path, keys);
        QCOMPARE(result.problem, QString());
        QCOMPARE(result.pages.size(), 2);
        QCOMPARE(result.pages.at(0).number, 1);
        QCOMPARE(result.pages.at(0).png, Bytes(Png("a")));
        QCOMPARE(result.pages.at(1).number, 2);
        QCOMPARE(result.pages.at(1).png, Bytes(Png("b")));
    }

    // A score is held once while it is deciphered, and once more as its
    // pages: a file near the cap must fit beside the running show.
    void readsAScoreHoldingItTwiceAtMost()
    {
        // Four pages of 8 MB make the score large enough to stand out from the process's other
        // memory use.
        constexpr qint64 kPageBytes = 8LL << 20;
        constexpr int kPages = 4;
        QTemporaryDir dir;
        const std::filesystem::path path = std::filesystem::u8path(dir.filePath("Show.score").toStdString());
        const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Generate();
        {
            // The scope frees the pages before the baseline is taken; otherwise their memory could
            // be reused and hide the growth.
            std::vector<kivo_sec::ScorePage> pages;
            for (int i = 1; i <= kPages; ++i)
                pages.push_back({"p" + std::to_string(i) + ".png", std::string(kPageBytes, char('a' + i))});
            // Without compression the file is about as large as its pages, so one copy of it is a
            // known size.
            Writer::Write(path, pages, keys, Writer::Compression::None);
        }
        // The order matters: take the current size, reset the peak, read, then take the new peak.
        // Without the reset, the peak left by building the file would be measured.
        const qint64 before = test_support::StatusKb("VmRSS:");
        test_support::ResetPeakResident();
        const ScoreFileReader::Result result = ScoreFileReader::ReadFile(path, keys);
        const qint64 grownKb = test_support::StatusKb("VmHWM:") - before;
        QCOMPARE(result.problem, QString());
        QCOMPARE(result.pages.size(), kPages);
        // Pages are filled with 'a' plus their number, so page 3, at index 2, holds 'd'.
        QCOMPARE(result.pages.at(2).png, QByteArray(kPageBytes, 'd'));
        // 32768 kB here. The limit of five halves, 81920 kB, leaves room for two copies (65536)
        // and some overhead, but not for three (98304). A baseline of 0 fails the check as well.
        const qint64 scoreKb = kPages * kPageBytes / 1024;
        QVERIFY2(before > 0 && grownKb < scoreKb * 5 / 2,
                 qPrintable(QStringLiteral("grew by %1 kB for a score of %2 kB").arg(grownKb).arg(scoreKb)));
    }

    // A file that cannot hold a score is refused before an archive is read.
    void refusesTheFile_data()
    {
        QTest::addColumn<FileFault>("fault");
        QTest::addColumn<QString>("says");
        QTest::newRow("past the file cap") << FileFault::PastTheCap
                                           << "the file is 257 MB, more than the 256 MB a score may have.";
        QTest::newRow("too short for the header") << FileFault::TooShort
                                                  << "the score file is too short to hold a score.";
        // Keys generated separately for this row stand against those the test reads with.
        QTest::newRow("other keys") << FileFault::OtherKeys << "was enciphered with other keys";
    }

    void refusesTheFile()
    {
        QFETCH(FileFault, fault);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString name = dir.filePath("Show.score");
        const std::filesystem::path path = std::filesystem::u8path(name.toStdString());
        const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Generate();
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The path stays the same for each fault; only the content written to it differs.
        switch (fault) {
        case FileFault::PastTheCap:
            // Sparse: the size without the disk.
            QVERIFY(file.resize(257LL << 20));
            break;
        case FileFault::TooShort:
            // Enciphered properly with the right keys, so it deciphers without error. What is
            // refused is the length of the text inside.
            file.write(Bytes(kivo_sec::TwoFishCipherStream::Encode("KVSCORE", keys)));
            break;
        case FileFault::OtherKeys:
            // The score itself is well formed, so the keys are the only reason left to refuse it.
            file.write(Bytes(kivo_sec::TwoFishCipherStream::Encode(
                Writer::Build({{"p1.png", Png("a")}}, Writer::Compression::Gzip), kivo_sec::KeyDataFile::Generate())));
            break;
        }
        // Flushes Qt's buffer, so that ReadFile sees the whole content.
        file.close();
        try {
            ScoreFileReader::ReadFile(path, keys);
            QFAIL("the file was read");
        } catch (const kivo_sec::SecurityError& refused) {
            // ReadFile throws for a file it cannot use, whereas ReadArchive reports through the
            // result's problem text.
            QVERIFY2(QString::fromStdString(refused.what()).contains(says), refused.what());
        }
    }

    void pageNumbers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("number");
        QTest::newRow("score/p_12.png") << "score/p_12.png" << 12;
        QTest::newRow("12a.png") << "12a.png" << 0;
        QTest::newRow("2024/page3.png") << "2024/page3.png" << 3;
        QTest::newRow("cover.png") << "cover.png" << 0;
        // Leading zeros are dropped and the number is read as decimal.
        QTest::newRow("page_007.png") << "page_007.png" << 7;
        // Only the last extension is taken off, which leaves "p5.png"; that does not end in a
        // digit.
        QTest::newRow("two extensions") << "p5.png.png" << 0;
        // A number that does not fit falls back to 0, as if there were no digits.
        QTest::newRow("too large for a number") << "p99999999999999999999.png" << 0;
    }

    void pageNumbers()
    {
        QFETCH(QString, path);
        QFETCH(int, number);
        // Called with a path alone, so the naming rule is checked without building an archive.
        QCOMPARE(ScoreFileReader::PageNumber(path), number);
    }
};

QTEST_GUILESS_MAIN(TestScoreFileReader)
#include "tst_score_file_reader.moc"
