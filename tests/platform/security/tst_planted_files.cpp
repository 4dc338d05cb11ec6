/*
 * Plants something other than a usable file where a reader expects its own, and checks that the
 * reader refuses it in time and says why. Three readers are crossed with four kinds of planted
 * object, which makes twelve rows. Each read runs through RunInChild with a deadline, and Outcome
 * turns its result into one line of text that the test can search.
 */
#include "kivo_security/key_data_file.h"
#include "kivo_security/score_file_reader.h"
#include "kivo_security/security_error.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include "bounded_child.h"
#include "planted_files.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>

using test_support::Planted;

namespace {

enum class Reader { KeyData, CipherStream, Score };

// A reader that blocks on a pipe or keeps reading zeros would otherwise hold up the whole test
// run.
constexpr int kDeadlineMs = 5000;
// Two key blocks of 4096 bytes and their framing.
constexpr qint64 kKeyDataFileBytes = 5 + 2 * (4 + 4096);

// Gives "read" on success and "refused: " with the reason for a SecurityError; other exceptions
// are not caught here.
std::string Outcome(Reader reader, const std::filesystem::path& path)
{
    // Fresh keys will do, because a planted object has to be refused before any key matters.
    const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Generate();
    try {
        switch (reader) {
        case Reader::KeyData:
            kivo_sec::KeyDataFile::Read(path);
            break;
        case Reader::CipherStream:
            kivo_sec::TwoFishCipherStream(path, keys.first, keys.second);
            break;
        case Reader::Score:
            kivo_sec::ScoreFileReader::ReadFile(path, keys);
            break;
        }
        return "read";
    } catch (const kivo_sec::SecurityError& failure) {
        return std::string("refused: ") + failure.what();
    }
}

} // namespace

Q_DECLARE_METATYPE(Reader)

// Each reader of the show's enciphered files and key data against what may
// be put in a file's place: refused at once, with the reason.
class TestPlantedFiles : public QObject
{
    Q_OBJECT

private slots:
    void refusedAtOnce_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<Planted>("planted");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("says");
        const struct {
            const char* name;
            Reader reader;
            // The largest file the reader takes. The rows ask for one byte more: 8206 for key
            // data, whose cap is 5 + 2 * 4100 = 8205.
            qint64 cap;
        } readers[] = {{"key data", Reader::KeyData, kKeyDataFileBytes},
                       {"cipher stream", Reader::CipherStream, qint64(kivo_sec::TwoFishCipherStream::kMaxFileBytes)},
                       {"score", Reader::Score, kivo_sec::ScoreFileReader::Limits().fileBytes}};
        const struct {
            const char* name;
            Planted planted;
            // Part of the expected message; the wording is the same for all three readers.
            const char* says;
        } kinds[] = {{"named pipe", Planted::NamedPipe, "is not a regular file"},
                     {"link to /dev/zero", Planted::LinkToDevZero, "is not a regular file"},
                     {"folder", Planted::Folder, "is a folder, not a file"},
                     {"oversize", Planted::Oversize, "more than the"}};
        for (const auto& reader : readers)
            for (const auto& kind : kinds)
                QTest::addRow("%s, %s", reader.name, kind.name)
                    << reader.reader << kind.planted << reader.cap + 1 << QString::fromLatin1(kind.says);
    }

    void refusedAtOnce()
    {
        QFETCH(Reader, reader);
        QFETCH(Planted, planted);
        QFETCH(qint64, bytes);
        QFETCH(QString, says);
        // A new folder for each row, so nothing planted earlier is in the way.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Show.score"));
        QVERIFY(test_support::Plant(path, planted, bytes));

        // Goes through the file system's own encoding, so the path names the same file that Qt
        // planted.
        const std::filesystem::path file(QFile::encodeName(path).toStdString());
        const test_support::ChildOutcome outcome =
            test_support::RunInChild([&] { return Outcome(reader, file); }, kDeadlineMs);
        // Checked first: without a finished read there is no text to judge.
        QVERIFY2(outcome.finished, "the read did not return");
        const QString text = QString::fromStdString(outcome.text);
        // The prefix rules out a plain "read", and the second part rules out a refusal for another
        // reason.
        QVERIFY2(text.startsWith(QLatin1String("refused: ")) && text.contains(says), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestPlantedFiles)
#include "tst_planted_files.moc"
