/*
 * Puts things that are not proper files where a reader expects one, and checks that the reader
 * refuses them with a fitting reason. The data function crosses a list of readers with a list of
 * planted kinds. For each row the test plants the item in a fresh folder, then runs Outcome in a
 * child with a deadline. Outcome turns the reader's result into text, which is what comes back to
 * be matched against the row's pattern.
 */
#include "kivo_core/change_log_file.h"
#include "kivo_core/current_show.h"
#include "kivo_player_core/show_file.h"
#include "kivo_player_core/wav_file.h"
#include "stems/stem_reader.h"

#include "bounded_child.h"
#include "planted_files.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using test_support::Planted;

namespace {

// Selects the code path in Outcome; a new value needs a case there and a line in the readers
// table.
enum class Reader { ShowFile, ChangeLog, ShowTable, Stem };

constexpr int kDeadlineMs = 5000;
// Past every cap of these readers; sparse, so no disk is taken.
constexpr qint64 kOversize = 1LL << 30;

std::string Outcome(Reader reader, const QString& path)
{
    // The readers take the name in the file system's own encoding, which encodeName produces.
    const std::string name = QFile::encodeName(path).toStdString();
    try {
        switch (reader) {
        case Reader::ShowFile:
            kivo::player::ShowFile::Read(name);
            break;
        case Reader::ChangeLog:
            CL::ChangeLogFile::Read(std::filesystem::path(name));
            break;
        case Reader::ShowTable: {
            // This reader is given the folder and finds the table itself, so the planted item must
            // bear kTableFileName.
            const kivo::CurrentShow show(std::filesystem::path(name).parent_path());
            break;
        }
        case Reader::Stem:
            // Construction alone has to refuse the file; no samples are asked for.
            kivo::player::StemReader(name, 0);
            break;
        }
        // Reached when the reader accepted the item. The text lacks the "refused: " prefix, so the
        // test fails on it.
        return "read";
    } catch (const std::exception& failure) {
        return std::string("refused: ") + failure.what();
    }
}

} // namespace

// Makes Reader usable as a column type. The macro specializes a Qt template and so has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Reader)

// The show folder's and the user folder's readers against what may be put in
// a file's place: each is refused at once, with the reason, and none holds
// the load in its open or reads without end.
class TestPlantedShowFiles : public QObject
{
    Q_OBJECT

private slots:
    void refusedAtOnce_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Planted>("planted");
        QTest::addColumn<QString>("says");
        const struct {
            const char* what;
            Reader reader;
            const char* name;
            bool capped;
        } readers[] = {{"show file", Reader::ShowFile, "show.json", true},
                       {"change log", Reader::ChangeLog, "demo-1.0.logdata", true},
                       {"show table", Reader::ShowTable, kivo::CurrentShow::kTableFileName, true},
                       // Streamed: no cap on its size.
                       {"stem", Reader::Stem, "track.wav", false}};
        // The last column is a regular expression, so "folder|not a regular file" accepts either
        // wording.
        const struct {
            const char* what;
            Planted planted;
            const char* says;
        } kinds[] = {{"named pipe", Planted::NamedPipe, "not a regular file"},
                     {"link to /dev/zero", Planted::LinkToDevZero, "not a regular file"},
                     {"folder", Planted::Folder, "folder|not a regular file"},
                     {"oversize", Planted::Oversize, "more than the"}};
        for (const auto& reader : readers)
            for (const auto& kind : kinds)
                if (reader.capped || kind.planted != Planted::Oversize)
                    QTest::addRow("%s, %s", reader.what, kind.what) << reader.reader << QString::fromLatin1(reader.name)
                                                                    << kind.planted << QString::fromLatin1(kind.says);
    }

    void refusedAtOnce()
    {
        QFETCH(Reader, reader);
        QFETCH(QString, name);
        QFETCH(Planted, planted);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(test_support::Plant(path, planted, kOversize));

        // Opening a pipe that has no writer can block, and /dev/zero has no end. The deadline
        // turns either into a failed check instead of a hung test run.
        const test_support::ChildOutcome outcome =
            test_support::RunInChild([&] { return Outcome(reader, path); }, kDeadlineMs);
        QVERIFY2(outcome.finished, "the read did not return");
        const QString text = QString::fromStdString(outcome.text);
        // Both parts matter: the prefix proves a refusal, the pattern that it came for the planted
        // reason and not for some other error.
        QVERIFY2(text.startsWith(QLatin1String("refused: ")) && text.contains(QRegularExpression(says)),
                 qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestPlantedShowFiles)
#include "tst_planted_show_files.moc"
