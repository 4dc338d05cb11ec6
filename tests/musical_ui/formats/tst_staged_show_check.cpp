/*
 * Tests the check that arriving files of a show must pass while they still lie in a staging
 * folder. Folders sets up a valid show and an empty staging folder; a row's Arrival function then
 * puts files into staging, and each is noted in a map from its name to its path. StagedShowCheck
 * gets the show folder, the show's name and that map, and either returns or throws. The test
 * compares the thrown text with the parts the row expects, and a last test covers cancelling.
 */
#include "staged_show_check.h"

#include "demo_show_writer.h"
#include "output_path_devices_file.h"

#include "kivo_player_core/show_file.h"
#include "kivo_security/key_data_file.h"
#include "kivo_security/score_file_writer.h"

#include "kit/stop_request.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

using kivo::qt::StagedShowCheck;

namespace {

// The rows spell these two names out in their expected texts, so a change here needs one there.
const char* const kScore = "Demo Show.score";
const char* const kKeys = "show.keydata";

// Only the first page's size varies; the second stays at 100 bytes. The default gives a small
// score that passes.
std::vector<kivo_sec::ScorePage> Pages(std::size_t pageBytes = 100)
{
    return {{"page_001.png", std::string(pageBytes, 'a')}, {"page_002.png", std::string(100, 'b')}};
}

// Goes by way of a file because ShowFile::Write takes a path. The bytes are read before the
// temporary folder is removed on return.
QByteArray ShowJson()
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("show.json").toStdString();
    kivo::player::ShowFile::Write(path, kivo::demo::DemoShowWriter::Show());
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A show folder with a show file, key data and a score, and a staging folder
// beside it that files arrive in.
class Folders
{
public:
    Folders()
    {
        // The keys come first because the key data file and the score are both written with them.
        // That agreement is what lets the show pass when nothing has arrived.
        keys_ = kivo_sec::KeyDataFile::Generate();
        Write(ShowPath("show.json"), ShowJson());
        kivo_sec::KeyDataFile::Write(ShowPath(kKeys).toStdString(), keys_);
        kivo_sec::ScoreFileWriter::Write(ShowPath(kScore).toStdString(), Pages(), keys_);
    }

    QString ShowPath(const QString& name) const { return QDir(show_.path()).filePath(name); }
    // Lets a row write a score in the same keys as the show's own key data.
    const kivo_sec::KeyData& Keys() const { return keys_; }

    // Where a file of that name arrives.
    std::string Arrive(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(staged_.path()).filePath(name);
        // Names may hold subfolders: "stems/1/piano.wav" needs stems/1 to exist before the file
        // can be opened.
        QDir().mkpath(QFileInfo(path).path());
        Write(path, bytes);
        // A second arrival under the same name replaces the first, in the map and on disk.
        arrived_[name.toStdString()] = path.toStdString();
        return path.toStdString();
    }
    void ArriveScore(const std::vector<kivo_sec::ScorePage>& pages, const kivo_sec::KeyData& keys)
    {
        // Arrives empty first, which records the name and yields the path; the score writer then
        // fills the file at that path.
        const std::string path = Arrive(kScore, {});
        kivo_sec::ScoreFileWriter::Write(path, pages, keys);
    }
    void ArriveKeys(const kivo_sec::KeyData& keys)
    {
        kivo_sec::KeyDataFile::Write(Arrive(kKeys, {}), keys);
    }

    // "" when the check passes, else its text.
    QString Check() const
    {
        // Only std::runtime_error becomes text; an exception of another kind goes on to the test
        // and fails it.
        try {
            StagedShowCheck(show_.path().toStdString(), kivo::demo::DemoShowWriter::showName)(arrived_);
            return {};
        } catch (const std::runtime_error& error) {
            return QString::fromUtf8(error.what());
        }
    }
    // Used to reach an arrived file for cutting it short, and to make sure no refusal mentions
    // this path.
    QString StagedFolder() const { return staged_.path(); }
    // The check with a cancel flag; throws what the check throws.
    void CheckWith(const std::atomic<bool>* cancel) const
    {
        StagedShowCheck(show_.path().toStdString(), kivo::demo::DemoShowWriter::showName, cancel)(arrived_);
    }

private:
    static void Write(const QString& path, const QByteArray& bytes)
    {
        // Throws on a failed or partial write, so a row never runs on a broken set-up. The file is
        // closed on return, which puts the bytes on disk before the check reads them.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + path.toStdString());
    }

    // Both folders are deleted with this object, so the paths in arrived_ hold only as long as it
    // lives.
    QTemporaryDir show_;
    QTemporaryDir staged_;
    kivo_sec::KeyData keys_;
    StagedShowCheck::Arrived arrived_;
};

using Arrival = std::function<void(Folders&)>;

} // namespace

// Needed for a std::function to travel through a test data column, from addColumn to QFETCH.
Q_DECLARE_METATYPE(Arrival)

class TestStagedShowCheck : public QObject
{
    Q_OBJECT

private slots:
    void arrived_files_read_as_at_start_data()
    {
        // The functions run later, in the test slot, on a fresh Folders for each row. The byte
        // arrays are therefore captured by value, as the locals here are gone by then.
        QTest::addColumn<Arrival>("arrive");
        QTest::addColumn<QStringList>("refusal"); // empty: the set passes

        const QByteArray show = ShowJson();
        QJsonObject root = QJsonDocument::fromJson(show).object();
        // Replaces the format in an otherwise good show, so the format is the only reason left to
        // refuse it.
        root.insert("format", "2.0");
        const QByteArray format2 = QJsonDocument(root).toJson();

        QTest::newRow("nothing arrived") << Arrival([](Folders&) {}) << QStringList();
        QTest::newRow("a good show file") << Arrival([show](Folders& f) { f.Arrive("show.json", show); })
                                          << QStringList();
        QTest::newRow("a show file cut in half")
            << Arrival([show](Folders& f) { f.Arrive("show.json", show.left(show.size() / 2)); })
            << QStringList{"\"show.json\"", "malformed JSON"};
        QTest::newRow("a show file nested 120k deep")
            << Arrival([](Folders& f) {
                   // The brackets match, 120000 each way, so the text is not cut off; a reader
                   // that recursed once per level would go that deep.
                   f.Arrive("show.json", "{\"format\": \"1.0\", \"songs\": " + QByteArray(120000, '[')
                                             + QByteArray(120000, ']') + "}");
               })
            << QStringList{"\"show.json\""};
        QTest::newRow("a show file of format 2.0")
            << Arrival([format2](Folders& f) { f.Arrive("show.json", format2); })
            << QStringList{"\"show.json\"", "format 2.0"};
        QTest::newRow("an empty show file") << Arrival([](Folders& f) { f.Arrive("show.json", {}); })
                                            << QStringList{"\"show.json\""};
        // The reader names the file; the user knows it by its name alone.
        QTest::newRow("the text names no staging path")
            << Arrival([](Folders& f) { f.Arrive("show.json", "{"); }) << QStringList{"Show file show.json:"};

        QTest::newRow("a new score") << Arrival([](Folders& f) { f.ArriveScore(Pages(), f.Keys()); })
                                     << QStringList();
        QTest::newRow("a score that is no cipher stream")
            << Arrival([](Folders& f) { f.Arrive(kScore, QByteArray(4096, 'x')); })
            << QStringList{"\"Demo Show.score\""};
        QTest::newRow("a score cut short")
            << Arrival([](Folders& f) {
                   // A whole, valid score is written first and then halved in place, so the damage
                   // lies in the missing end and not in the keys.
                   f.ArriveScore(Pages(), f.Keys());
                   QFile file(f.StagedFolder() + "/" + kScore);
                   QVERIFY(file.resize(file.size() / 2));
               })
            << QStringList{"\"Demo Show.score\""};
        // The first page is 65 * 1024 * 1024 = 68157440 bytes; the keys are the show's own, so
        // only the size is at fault.
        QTest::newRow("a score bomb: one page past the page cap")
            << Arrival([](Folders& f) { f.ArriveScore(Pages(65 * 1024 * 1024), f.Keys()); })
            << QStringList{"\"Demo Show.score\""};
        QTest::newRow("a score in other keys") << Arrival([](Folders& f) {
            // No key data arrives with it, so the show's own keys apply, and the score was not
            // written in those.
            f.ArriveScore(Pages(), kivo_sec::KeyDataFile::Generate());
        }) << QStringList{"\"Demo Show.score\""};
        QTest::newRow("another score beside the show's") << Arrival([](Folders& f) {
            f.Arrive("Other.score", "not a score");
        }) << QStringList{"\"Other.score\""};

        // Passes only if the arrived score is read with the arrived keys, since the show's present
        // keys do not fit it.
        QTest::newRow("new keys with a score in them") << Arrival([](Folders& f) {
            const kivo_sec::KeyData keys = kivo_sec::KeyDataFile::Generate();
            f.ArriveKeys(keys);
            f.ArriveScore(Pages(), keys);
        }) << QStringList();
        // The score was not sent but lies in the show folder. It has to be checked against the new
        // keys all the same, and the text names both files.
        QTest::newRow("new keys the show's score is not in")
            << Arrival([](Folders& f) { f.ArriveKeys(kivo_sec::KeyDataFile::Generate()); })
            << QStringList{"\"show.keydata\"", "the score \"Demo Show.score\""};
        QTest::newRow("key data that is none") << Arrival([](Folders& f) { f.Arrive(kKeys, "KVKD"); })
                                               << QStringList{"\"show.keydata\""};

        QTest::newRow("a good device file") << Arrival([](Folders& f) {
            f.Arrive("outputpathdevices.json", R"({"outputpaths":[{"id":"a","hwid":"b"}]})");
        }) << QStringList();
        QTest::newRow("a device file cut short") << Arrival([](Folders& f) {
            f.Arrive("outputpathdevices.json", R"({"outputpaths":[{"id":"a",)");
        }) << QStringList{"\"outputpathdevices.json\""};

        // Only what a start parses is read.
        QTest::newRow("a stem and an artwork") << Arrival([](Folders& f) {
            f.Arrive("stems/1/piano.wav", "not a wav");
            f.Arrive("AlbumArtwork.jpg", "not a jpeg");
            // At the top level a score with such content is refused, as the row with "Other.score"
            // shows.
            f.Arrive("stems/old.score", "in a subfolder: never read");
        }) << QStringList();
    }

    void arrived_files_read_as_at_start()
    {
        QFETCH(Arrival, arrive);
        QFETCH(QStringList, refusal);
        Folders folders;
        arrive(folders);
        const QString text = folders.Check();
        // A passing row ends here, as the checks below concern only the text of a refusal.
        if (refusal.isEmpty()) {
            QVERIFY2(text.isEmpty(), qPrintable(text));
            return;
        }
        QVERIFY(text.startsWith("The web service sent "));
        for (const QString& part : refusal)
            QVERIFY2(text.contains(part), qPrintable(text));
        // The user should see the file's name, not the temporary place it was read from.
        QVERIFY2(!text.contains(folders.StagedFolder()), qPrintable(text));
        // Another sentence follows it in the download's error.
        QVERIFY2(text.endsWith('.'), qPrintable(text));
    }

    // A cancelled download does not wait for a large score's whole read.
    void a_cancel_ends_the_scores_read()
    {
        Folders folders;
        folders.ArriveScore(Pages(), folders.Keys());
        std::atomic<bool> cancel{false};
        // The same files pass while the flag is false, so the exception below can come only from
        // the flag.
        folders.CheckWith(&cancel);
        // Set before the second check starts; the check holds a pointer to the flag and so sees
        // the new value.
        cancel = true;
        QVERIFY_THROWS_EXCEPTION(kit::StopRequest::Stopped, folders.CheckWith(&cancel));
    }
};

// Runs without a GUI application: the show comes from DemoShowWriter::Show and is stored by
// ShowFile, so no artwork has to be drawn.
QTEST_GUILESS_MAIN(TestStagedShowCheck)
#include "tst_staged_show_check.moc"
