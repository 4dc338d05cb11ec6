/*
 * Tests the export of a show as a QLab network patch file, from a show folder on disk to the bytes
 * written. WriteShow makes the folder, LoadPlayer opens it in a player, and QLabFileWriter turns
 * that player into a document which Document, Write and WriteToFolder hand out. The tests compare
 * the bytes with stored files, send the filled-in command templates to a real OscServer over UDP,
 * and look at what repeated and failed exports leave on disk. Each test works in its own temporary
 * folder, declared before the writer so that the writer is destroyed first.
 */
#include "qlab_file_writer.h"

#include "demo_show_writer.h"

#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/interface.h"
#include "kivo_player_core/show_file.h"

#include "osc_message_writer.h"
#include "osc_proc_interface.h"
#include "osc_server.h"

#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QUrl>

#include <map>
#include <memory>
#include <sstream>

namespace {

using kivo::osc::QLabFileWriter;

// The player core refuses a show file without songs; this one loads a show
// and then lists none.
class SonglessPlayer : public Interface
{
public:
    using Interface::Interface;
    SongNameMap GetSongNamesBySongNumber() const override { return {}; }
};

// The folder must already hold a show, so WriteShow has to run first. The deleter calls Shutdown
// before delete, so whoever drops the last reference also shuts the player down.
std::shared_ptr<Interface> LoadPlayer(const QString& folder, bool songless = false)
{
    kivo::player::PlayerOptions options;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
    const std::string path = folder.toStdString();
    Interface* player = songless ? new SonglessPlayer(path, path, nullptr, std::move(options))
                                 : new Interface(path, path, nullptr, std::move(options));
    return std::shared_ptr<Interface>(player, [](Interface* p) {
        p->Shutdown();
        delete p;
    });
}

// The smallest song the fixture needs: length and audioEndTick are both 4 * 1920 = 7680, with one
// tempo and one meter entry at position 0 that hold for the whole song.
kivo::player::SongData Song(const std::string& number, const std::string& name)
{
    kivo::player::SongData song;
    song.number = number;
    song.name = name;
    song.length = 4 * 1920;
    song.audioEndTick = song.length;
    song.tempoMap = {{0, 120.0}};
    song.meterMap = {{0, 4, 4}};
    return song;
}

// The demo show, or a show of songs 10 and 2 in that order.
void WriteShow(const QString& folder, const QString& kind)
{
    QDir().mkpath(folder);
    // Every kind but "songs_2_10" gets the demo show, "no_songs" included: there the songs vanish
    // only later, when LoadPlayer picks SonglessPlayer.
    if (kind != "songs_2_10") {
        kivo::demo::DemoShowWriter::Write(folder.toStdString());
        return;
    }
    kivo::player::ShowData show;
    show.name = "Fixture";
    // "10" stands before "2" in the list and also sorts before it as text, so only a comparison by
    // number would put song 2 first.
    show.songs = {Song("10", "Ten"), Song("2", "Two")};
    kivo::player::ShowFile::Write(folder.toStdString() + "/show.json", show);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, and shows up as such
    // in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed QVERIFY marks the test as failed but returns from this helper alone. The file is
// closed, and so flushed, when the helper returns.
void WriteText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString FolderUrl(const QString& folder)
{
    return QUrl::fromLocalFile(folder).toString();
}

// Records what the server hands on; MessageReceived counts the datagrams.
class RecordingProcs : public kivo::osc::OscProcInterface
{
public:
    int received = 0;
    // Goes up by one for any command, whichever it was; Error does not count here.
    int commands = 0;
    QStringList errors;

    void MessageReceived(const kivo::osc::OscMessage&) override { ++received; }
    void Error(const std::string& detail, const std::string&) override { errors << QString::fromStdString(detail); }
    void Stop(const std::string&, const std::string&) override { ++commands; }
    void Play(const std::string&, const std::string&) override { ++commands; }
    void FadeOut(const std::string&, const std::string&, float) override { ++commands; }
    void FadeTo(const std::string&, const std::string&, float, float, bool) override { ++commands; }
    void SetVolume(float) override { ++commands; }
    void Advance(const std::string&, const std::string&) override { ++commands; }
    void PauseToggle(const std::string&, const std::string&) override { ++commands; }
    void AdvanceEvent(const std::string&, const std::string&, const std::string&) override { ++commands; }
    void PlaySfx(const std::string&, const std::string&) override { ++commands; }
    void StopSfx(const std::string&, const std::string&) override { ++commands; }
    void FadeSfxTo(const std::string&, const std::string&, double, float) override { ++commands; }
};

using Values = std::map<QString, QString>;

// Text parameters whose default is empty get a value a user would type.
const Values kTyped = {{"eventid", "E1"}, {"sfxid", "S1"}, {"custommsg", "stop"}};

// Writes over keys that are already there, so a default of an inner level wins over the same key
// from an outer one.
void TakeDefaults(const QJsonArray& parameters, Values& values)
{
    for (const QJsonValue& p : parameters) {
        const QString key = p["key"].toString();
        const QString value = p["defaultValue"].toString();
        // The typed value steps in only for an empty default of a known key: an empty "eventid"
        // becomes "E1", while an unknown key with an empty default stays empty.
        values[key] = value.isEmpty() && kTyped.count(key) ? kTyped.at(key) : value;
    }
}

// Works on its own copy of the template: "/a/{eventid}" with eventid = E1 gives "/a/E1". A
// placeholder without a value stays in the text, braces included, and so shows up when the
// commands are compared.
QString Fill(QString templ, const Values& values)
{
    for (const auto& [key, value] : values)
        templ.replace("{" + key + "}", value);
    return templ;
}

// Each condition's template with its predicate's value and the defaults of
// its own and its enclosing levels.
void CollectCommands(const QJsonArray& conditions, const Values& outer, QStringList& commands)
{
    // Takes only the form key == 'value', with letters, digits and underscores on both sides. Any
    // other predicate fails the test instead of being skipped.
    static const QRegularExpression predicate("^(\\w+) == '(\\w+)'$");
    for (const QJsonValue& c : conditions) {
        // A copy for each condition, so siblings do not see each other's values while nested
        // conditions inherit them.
        Values values = outer;
        const auto match = predicate.match(c["predicate"].toString());
        QVERIFY2(match.hasMatch(), qPrintable(c["predicate"].toString()));
        values[match.captured(1)] = match.captured(2);
        TakeDefaults(c["parameters"].toArray(), values);
        // Added before the recursion, so a parent's command comes ahead of those of its nested
        // conditions. The expected list depends on this order.
        commands << Fill(c["template"].toString(), values);
        // A condition without nested ones yields an empty array, which ends the recursion.
        CollectCommands(c["conditions"].toArray(), values, commands);
    }
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data only supplies rows for the slot
// of the same name, which then runs once per row.
class QLabFileWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void writesTheExpectedFile_data();
    void writesTheExpectedFile();
    void everyTemplateIsACommandTheServerTakes();
    void exportingTwiceReplacesTheFile();
    void failedExportKeepsWhatWasThere_data();
    void failedExportKeepsWhatWasThere();
    void folderWithSpacesAndHashInItsName();
};

void QLabFileWriterTest::writesTheExpectedFile_data()
{
    // The value serves twice: as the kind for WriteShow and as the base name of the expected file,
    // so "demo" is compared with demo.qlabnetwork.
    QTest::addColumn<QString>("show");
    QTest::newRow("demo show") << "demo";
    QTest::newRow("no songs") << "no_songs";
    QTest::newRow("songs 10 and 2") << "songs_2_10";
}

void QLabFileWriterTest::writesTheExpectedFile()
{
    QFETCH(QString, show);
    QTemporaryDir dir;
    WriteShow(dir.filePath("show"), show);
    const QLabFileWriter writer(LoadPlayer(dir.filePath("show"), show == "no_songs"));

    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    const QString path = writer.WriteToFolder(FolderUrl(out));
    QCOMPARE(path, out + "/" + QString::fromStdString(QLabFileWriter::FileName()));
    // The name is spelled out as well, since the comparison with FileName() alone would follow any
    // change of that name.
    QCOMPARE(QFileInfo(path).fileName(), QString("qlab_network_patch_definition.qlabnetwork"));

    // QLAB_EXPECTED_DIR has to be a string literal set by the build, as it is joined with "/" at
    // compile time.
    const QByteArray expected = ReadAll(QStringLiteral(QLAB_EXPECTED_DIR "/") + show + ".qlabnetwork");
    QCOMPARE(ReadAll(path), expected);

    // The stream must get the same bytes as the file.
    std::ostringstream stream;
    writer.Write(stream);
    QCOMPARE(QByteArray::fromStdString(stream.str()), expected);
}

void QLabFileWriterTest::everyTemplateIsACommandTheServerTakes()
{
    QTemporaryDir dir;
    WriteShow(dir.filePath("show"), "demo");
    const QJsonObject root = QJsonDocument::fromJson(QLabFileWriter(LoadPlayer(dir.filePath("show"))).Document()).object();

    // Defaults of the document's top level, passed on to every condition as the outermost values.
    Values top;
    TakeDefaults(root["parameters"].toArray(), top);
    QStringList commands;
    CollectCommands(root["conditions"].toArray(), top, commands);
    // Compares the whole list, order and number included, so a template added to the writer needs
    // its command added here too.
    QCOMPARE(commands, QStringList({"/kivo/play", "/kivo/song/1/play", "/kivo/fadeout 3.0",
                                    "/kivo/fadeto -6.0 1.0", "/kivo/volume -6.0", "/kivo/event/E1/go",
                                    "/kivo/sfx/S1/play", "/kivo/sfx/S1/fadeto -6.0 1.0", "/kivo/advance",
                                    "/kivo/pause", "/kivo/stop"}));

    auto procs = std::make_unique<RecordingProcs>();
    // The server takes ownership of the recorder; this plain pointer stays usable only as long as
    // the server lives.
    RecordingProcs* seen = procs.get();
    // Port 0 lets the system pick a free port, which server.port() then reports to the sender.
    kivo::osc::OscServer server(0, std::move(procs));
    QUdpSocket sender;
    for (const QString& command : commands) {
        // Both counts are taken before sending. With one datagram under way at a time, a change
        // belongs to this command.
        const int received = seen->received;
        const int handled = seen->commands;
        const QByteArray datagram = kivo::osc::EncodeOscMessage(command);
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, server.port()), qint64(datagram.size()));
        // Waits up to five seconds while events are processed. The errors and the command count
        // are read right after, with no wait of their own, so arrival alone is not enough: the
        // command must also have been handed on.
        QTRY_COMPARE_WITH_TIMEOUT(seen->received, received + 1, 5000);
        QVERIFY2(seen->errors.isEmpty(), qPrintable(command + ": " + seen->errors.join("; ")));
        QVERIFY2(seen->commands > handled, qPrintable(command));
    }
}

void QLabFileWriterTest::exportingTwiceReplacesTheFile()
{
    QTemporaryDir dir;
    WriteShow(dir.filePath("demo"), "demo");
    WriteShow(dir.filePath("ten"), "songs_2_10");
    const QString out = dir.filePath("out");
    QDir().mkpath(out);

    // Two different shows go to the same folder, so the second export finds the first one's file
    // in its place.
    const QString path = QLabFileWriter(LoadPlayer(dir.filePath("demo"))).WriteToFolder(FolderUrl(out));
    const QLabFileWriter second(LoadPlayer(dir.filePath("ten")));
    QCOMPARE(second.WriteToFolder(FolderUrl(out)), path);
    QCOMPARE(ReadAll(path), second.Document());
    // Hidden files are listed too, so a temporary file left behind by either export would fail
    // this.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
}

void QLabFileWriterTest::failedExportKeepsWhatWasThere_data()
{
    // Each row breaks one condition of a working export: the player, the folder's existence, its
    // being a folder, or the form of the address.
    QTest::addColumn<bool>("withPlayer");
    QTest::addColumn<QString>("folder"); // under the temporary folder
    QTest::addColumn<bool>("asUrl");
    QTest::addColumn<QString>("error");
    QTest::newRow("no player") << false << "out" << true << "QLab File Writer has no data to write.";
    QTest::newRow("folder missing") << true << "missing" << true << "Cannot write";
    QTest::newRow("folder is a file") << true << "plain.txt" << true << "Cannot write";
    QTest::newRow("plain path") << true << "out" << false << "not a local file URL";
}

void QLabFileWriterTest::failedExportKeepsWhatWasThere()
{
    QFETCH(bool, withPlayer);
    QFETCH(QString, folder);
    QFETCH(bool, asUrl);
    QFETCH(QString, error);
    QTemporaryDir dir;
    WriteShow(dir.filePath("show"), "demo");
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    const QString earlierPath = out + "/qlab_network_patch_definition.qlabnetwork";
    // Gives the failed export something to damage: a truncated or replaced file would no longer
    // hold this text.
    WriteText(earlierPath, "earlier export\n");
    WriteText(dir.filePath("plain.txt"), "a file\n");
    // Taken once the set-up is complete, so the later comparison also catches an export that
    // creates the "missing" folder.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // Building a writer without a player must succeed, as this stands outside the try; the refusal
    // is expected from WriteToFolder.
    const QLabFileWriter writer(withPlayer ? LoadPlayer(dir.filePath("show")) : nullptr);
    const QString target = dir.filePath(folder);
    QString what;
    // If nothing is thrown, the text stays empty and the check for the expected error fails.
    try {
        writer.WriteToFolder(asUrl ? FolderUrl(target) : target);
    } catch (const std::runtime_error& e) {
        what = e.what();
    }
    QVERIFY2(what.contains(error), qPrintable(what));

    QCOMPARE(ReadAll(earlierPath), QByteArray("earlier export\n"));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(earlierPath).fileName()});
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QCOMPARE(ReadAll(dir.filePath("plain.txt")), QByteArray("a file\n"));
    // Write must refuse a missing player as well, and before it has put anything into the stream.
    if (!withPlayer) {
        std::ostringstream stream;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, writer.Write(stream));
        QVERIFY(stream.str().empty());
    }
}

void QLabFileWriterTest::folderWithSpacesAndHashInItsName()
{
    QTemporaryDir dir;
    WriteShow(dir.filePath("show"), "songs_2_10");
    // "Shows" beside it would take the file if the '#' were read as a fragment.
    const QString folder = dir.filePath("Shows #2 and more");
    QDir().mkpath(folder);
    // This is what remains of "Shows #2 and more" when it is cut at the '#', the trailing space
    // included.
    QDir().mkpath(dir.filePath("Shows "));
    const QLabFileWriter writer(LoadPlayer(dir.filePath("show")));

    const QString url = FolderUrl(folder);
    // Makes sure the URL carries the '#' in escaped form, without which the rest would not test
    // its decoding.
    QVERIFY(url.contains("%23"));
    const QString path = writer.WriteToFolder(url);
    QCOMPARE(path, folder + "/qlab_network_patch_definition.qlabnetwork");
    QCOMPARE(ReadAll(path), writer.Document());
    QVERIFY(QDir(dir.filePath("Shows ")).isEmpty());
    // Nothing may land beside the folders either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// The demo show draws its album artwork.
QTEST_MAIN(QLabFileWriterTest)
#include "tst_qlab_file_writer.moc"
