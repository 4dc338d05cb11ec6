/*
 * Exercises change log files from end to end: writing and reading back, refusing damaged content,
 * handling newer formats, replacing a file in one step, and parsing and ordering the versions in
 * file names. FullData() supplies one rich log that several tests write or compare against, and
 * each test that touches the disk works in its own temporary folder. FileSizeLimit makes a write
 * fail midway, so the test can look at what is left behind.
 */
#include "kivo_core/change_log.h"
#include "kivo_core/change_log_file.h"
#include "kivo_core/editor.h"

#include <QtTest>

#include <csignal>
#include <fstream>
#include <iterator>

#include <sys/resource.h>

namespace fs = std::filesystem;

// QTest columns and QFETCH need the type known to Qt's meta-type system. The declaration has to
// stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(std::optional<cmn::FileVersion>)

namespace {

// Song "1" holds twelve events with ids 1 to 12, each made by a different factory function, so a
// round trip that loses a field of one kind shows up as an inequality. Songs with and without
// attacca, and events with and without a version target, cover values that may be absent.
CL::ChangeLogData FullData()
{
    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(4, 12);
    data.modificationTime = 1765700000u;

    CL::SongLog first("1");
    first.SetAttacca(1);
    first.Add(CL::Vamp(1920, 3840, 1, 0));
    first.Add(CL::Repeat(3840, 5760, 2, 3));
    first.Add(CL::Cut(5760, 7680, 3, 0));
    first.Add(CL::Transpose(7680, 9600, 4, -3));
    // 1.05 has no exact binary form, so it comes back unchanged only if enough digits are written.
    first.Add(CL::TempoScale(9600, 11520, 5, 1.05));
    // The quotes must be escaped in JSON, and the dash and the umlaut take more than one byte in
    // UTF-8.
    cmn::KivoEvent marker = CL::Marker(960, "Verse \"1\" – ü", 6);
    marker.SetVersionTarget(1);
    first.Add(marker);
    first.Add(CL::Click(11520, 13440, 7, 2));
    first.Add(CL::Fermata(13440, 15360, 8, 0));
    cmn::KivoEvent caesura = CL::Caesura(15400, 9, 0);
    caesura.SetVersionTarget(2);
    first.Add(caesura);
    first.Add(CL::Osc(16000, 10, CL::OscProperties("/cue/5/go 1 2.5", "net-1")));
    first.Add(CL::Sfx(16500, 11, CL::SfxProperties("Thunder")));
    first.Add(CL::AmbientSfx(17000, 19000, 12, CL::SfxProperties("Rain")));
    data.songs.emplace("1", first);

    CL::SongLog tenA("10A");
    tenA.SetAttacca(2);
    data.songs.emplace("10A", tenA);
    CL::SongLog two("2");
    // The lowest tick and an empty text: both must come back as a real event, not be taken for
    // missing values.
    two.Add(CL::Marker(0, "", 1));
    data.songs.emplace("2", two);

    data.networks = {CL::NetworkPath("Sound desk", "net-1", "127.0.0.1", 53000, 0),
                     CL::NetworkPath("Lights", "net-2", "127.0.0.2", 8000, 1)};
    data.outputPaths = {CL::OutputPath("main", "Main", "hw:0", "Speakers"), CL::OutputPath("click", "Click")};
    return data;
}

void WriteText(const fs::path& file, const std::string& text)
{
    // Binary mode keeps line ends as given. The stream closes on return, so a caller can read the
    // file at once.
    std::ofstream out(file, std::ios::binary);
    out << text;
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// While it lives, no file of this process grows past `bytes`: a write beyond
// fails part way, as on a full disk.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, so an object of this class should live only around
    // the write under test. The old limit and handler are kept for the destructor.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Going past the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored the write call returns an error instead, which the code under test can report.
        // This has to happen before the limit drops.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
        // again, so lowering that one would make the restore fail.
        limit.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit goes back up before the handler returns, so the low limit never meets the default
    // action that ends the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit when it died, while the original still counted on it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsSet() const { return set_; }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
    // Stays false if the system refused the limit. The test checks it, because without a limit the
    // write would simply succeed.
    bool set_ = false;
};

} // namespace

class TestChangeLogFile : public QObject {
    Q_OBJECT

private slots:
    void roundTrip();
    void descriptorReadsVersionAndTime();
    void badFiles_data();
    void badFiles();
    void newerFormats();
    void writeReplacesAtomically();
    void fileVersionParsing_data();
    void fileVersionParsing();
    void versionTexts();
    void findLatest();
    void plainFileNames();
};

void TestChangeLogFile::roundTrip()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const fs::path file = fs::path(folder.path().toStdString()) / CL::ChangeLogFile::FileName("Show", {4, 12});
    QCOMPARE(file.filename().string(), std::string("Show-4.12.logdata"));

    const CL::ChangeLogData data = FullData();
    CL::ChangeLogFile::Write(file, data);
    const CL::ChangeLogFile::Loaded loaded = CL::ChangeLogFile::Read(file);
    QVERIFY(!loaded.readOnly);
    QVERIFY(loaded.data == data);

    // Single-precision values survive exactly; songs come back in numeric order.
    const CL::SongLog& first = loaded.data.songs.at("1");
    QCOMPARE(first.GetTempoScales().front()->float_value(), 1.05f);
    QCOMPARE(first.GetMarkers().front()->value(), std::string("Verse \"1\" – ü"));
    QCOMPARE(first.GetOscs().front()->osc_properties().NetworkId(), std::string("net-1"));
    QCOMPARE(*first.GetAttacca(), std::uint8_t(1));
    // An attacca that was never set must come back absent, not as zero.
    QVERIFY(!loaded.data.songs.at("2").GetAttacca());
    QStringList order;
    for (const auto& song : loaded.data.songs)
        order << QString::fromStdString(song.first);
    // Plain text order would put "10A" ahead of "2"; the map's own ordering compares the numbers 2
    // and 10.
    QCOMPARE(order, (QStringList{"1", "2", "10A"}));

    // An editor over the loaded log writes back the same data.
    CL::Editor editor(CL::ChangeLogFile::Read(file));
    QVERIFY(editor.GetChangeLog() == data);
}

void TestChangeLogFile::descriptorReadsVersionAndTime()
{
    QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "Show-4.12.logdata";
    CL::ChangeLogFile::Write(file, FullData());
    // No show.keydata is written in this test, so version and time have to come from the log file
    // alone.
    const CL::ChangeLog descriptor(file, fs::path(folder.path().toStdString()) / "show.keydata");
    QCOMPARE(descriptor.GetVersion(), cmn::KIVOVersion(4, 12));
    QCOMPARE(descriptor.GetModificationTime(), 1765700000u);
    QVERIFY(descriptor == CL::ChangeLog(cmn::KIVOVersion(4, 12), 1765700000u));
    // The same version with a time one higher is a different log: equality takes in both values.
    QVERIFY(descriptor != CL::ChangeLog(cmn::KIVOVersion(4, 12), 1765700001u));
    QVERIFY(CL::ChangeLog(cmn::KIVOVersion(3, 1), 0) < descriptor);
}

void TestChangeLogFile::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    const std::string good = CL::ChangeLogFile::ToJson(FullData());
    // Half of a valid text stops in the middle of the JSON. That gets its own wording, while the
    // empty file in the next row counts as damaged.
    QTest::newRow("truncated") << QByteArray::fromStdString(good.substr(0, good.size() / 2)) << "truncated";
    QTest::newRow("empty") << QByteArray() << "is damaged";
    QTest::newRow("not json") << QByteArray("\x89PNG\r\n\x1a\n", 8) << "is damaged";
    // Valid JSON of the wrong shape: the top level must be an object.
    QTest::newRow("a list") << QByteArray("[1,2]") << "does not hold a change log";
    QTest::newRow("no format") << QByteArray(R"({"version":{"major":1,"minor":0},"modified":0,"songs":[]})")
                               << "has no format";
    QTest::newRow("format not a version")
        << QByteArray(R"({"format":"new","version":{"major":1,"minor":0},"modified":0,"songs":[]})")
        << "is not a version";
    // Only the start of -5 is wrong here; the end of 3 is fine, so the message has to name the
    // right field.
    QTest::newRow("tick out of range") << QByteArray(
        R"({"format":"1.0","version":{"major":1,"minor":0},"modified":0,"songs":[{"number":"1","events":[{"code":"B","id":1,"start":-5,"end":3}]}]})")
                                       << "\"start\" is out of range";
    QTest::newRow("code too long") << QByteArray(
        R"({"format":"1.0","version":{"major":1,"minor":0},"modified":0,"songs":[{"number":"1","events":[{"code":"BB","id":1,"start":0}]}]})")
                                   << "not one character";
    // The loaded data keeps one log under each song number, so a second entry for "1" could only
    // replace or lose the first. The reader refuses the file instead of picking one.
    QTest::newRow("song twice") << QByteArray(
        R"({"format":"1.0","version":{"major":1,"minor":0},"modified":0,"songs":[{"number":"1","events":[]},{"number":"1","events":[]}]})")
                                << "listed twice";
    QTest::newRow("missing songs") << QByteArray(R"({"format":"1.0","version":{"major":1,"minor":0},"modified":0})")
                                   << "\"songs\" is missing";
}

void TestChangeLogFile::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "Broken-1.0.logdata";
    WriteText(file, content.toStdString());
    // A plain try block is used because the message itself is examined: it must hold the full path
    // and the text expected by the row.
    try {
        CL::ChangeLogFile::Read(file);
        QFAIL("a bad file was read");
    } catch (const CL::ChangeLogFileError& error) {
        const QString message = QString::fromStdString(error.what());
        QVERIFY2(message.contains(QString::fromStdString(file.string())), qPrintable(message));
        QVERIFY2(message.contains(expected), qPrintable(message));
    }
    // Building a descriptor from the same file must fail with the same error type, and so must
    // reading a file that does not exist.
    QVERIFY_THROWS_EXCEPTION(CL::ChangeLogFileError, CL::ChangeLog{file});
    QVERIFY_THROWS_EXCEPTION(CL::ChangeLogFileError,
                             CL::ChangeLogFile::Read(fs::path(folder.path().toStdString()) / "missing-1.0.logdata"));
}

void TestChangeLogFile::newerFormats()
{
    // The tail of a JSON object, starting at the comma, so that each case can put its own format
    // in front. It carries two members the reader does not know, "future" in an event and
    // "newThing" at the top.
    const std::string body = R"(,"version":{"major":2,"minor":1},"modified":5,"songs":[{"number":"1","events":[{"code":"B","id":1,"start":0,"end":480,"future":true}]}],"newThing":[1]})";
    // 1.7 shares the major number 1, so it is read with the unknown members passed over. It is
    // marked read-only, since saving it would drop them.
    const auto minorNewer = CL::ChangeLogFile::FromJson(R"({"format":"1.7")" + body, "Show-2.1.logdata");
    QVERIFY(minorNewer.readOnly);
    QCOMPARE(minorNewer.data.songs.at("1").GetCuts().size(), size_t(1));
    // The read-only mark has to travel from the loaded log into the editor.
    QVERIFY(CL::Editor(minorNewer).ChangelogIsReadOnly());

    // Another major number is refused outright, with an error type of its own that names both the
    // file and the format found.
    try {
        CL::ChangeLogFile::FromJson(R"({"format":"2.0")" + body, "Show-2.1.logdata");
        QFAIL("a newer major format was read");
    } catch (const CL::ChangeLogVersionError& error) {
        QVERIFY(QString::fromLatin1(error.what()).contains("Show-2.1.logdata"));
        QVERIFY(QString::fromLatin1(error.what()).contains("format 2.0"));
    }
    // The same unknown members under format 1.0 leave the log writable: the mark follows the
    // format number, not the content.
    QVERIFY(!CL::ChangeLogFile::FromJson(R"({"format":"1.0")" + body, "x").readOnly);
}

void TestChangeLogFile::writeReplacesAtomically()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const fs::path file = fs::path(folder.path().toStdString()) / "Show-1.0.logdata";
    const QStringList onlyTheLog{"Show-1.0.logdata"};
    CL::ChangeLogData data = FullData();
    CL::ChangeLogFile::Write(file, data);
    const std::string first = ReadBytes(file);

    // A reader that opened the old file goes on reading it whole.
    std::ifstream reader(file, std::ios::binary);
    QVERIFY(reader.is_open());
    // A changed version makes the new bytes differ from the old. The file name still says 1.0, and
    // reading does not hold the two against each other.
    data.version = cmn::KIVOVersion(1, 1);
    CL::ChangeLogFile::Write(file, data);
    // This holds only if the new text went into a separate file that then took over the name.
    // Writing in place would change the bytes under the open stream.
    QCOMPARE(std::string(std::istreambuf_iterator<char>(reader), {}), first);
    QCOMPARE(CL::ChangeLogFile::Read(file).data.version, cmn::KIVOVersion(1, 1));
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), onlyTheLog);

    // A write that fails part way leaves the old file as it was and no temporary file.
    const std::string second = ReadBytes(file);
    data.version = cmn::KIVOVersion(1, 2);
    {
        // 64 bytes is far less than the log needs, so the write starts and then breaks off. The
        // inner scope lifts the limit again before the results are examined.
        const FileSizeLimit limit(64);
        QVERIFY(limit.IsSet());
        QVERIFY_THROWS_EXCEPTION(CL::ChangeLogFileError, CL::ChangeLogFile::Write(file, data));
    }
    QCOMPARE(ReadBytes(file), second);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), onlyTheLog);

    // A folder that is not there: an error naming the file, nothing written.
    const fs::path nowhere = fs::path(folder.path().toStdString()) / "missing" / "Show-1.0.logdata";
    try {
        CL::ChangeLogFile::Write(nowhere, data);
        QFAIL("wrote into a missing folder");
    } catch (const CL::ChangeLogFileError& error) {
        QVERIFY(QString::fromStdString(error.what()).contains(QString::fromStdString(nowhere.string())));
    }
}

void TestChangeLogFile::fileVersionParsing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<cmn::FileVersion>>("expected");

    using V = std::optional<cmn::FileVersion>;
    QTest::newRow("plain") << "Show-1.2.logdata" << V(cmn::FileVersion(1, 2));
    QTest::newRow("eleven") << "Show-11.2.logdata" << V(cmn::FileVersion(11, 2));
    QTest::newRow("two-digit minor") << "Show-1.12.logdata" << V(cmn::FileVersion(1, 12));
    // The base name may hold dashes, so the version starts after the last one: "My-Show B-3.0"
    // gives 3.0.
    QTest::newRow("dashes in base") << "My-Show B-3.0.logdata" << V(cmn::FileVersion(3, 0));
    QTest::newRow("with folder") << "/home/a-b/shows/Show-2.5.logdata" << V(cmn::FileVersion(2, 5));
    QTest::newRow("255") << "Show-255.255.logdata" << V(cmn::FileVersion(255, 255));
    // Each part may run up to 255. 256 yields no value rather than wrapping round to 0.
    QTest::newRow("256 is not a version") << "Show-256.0.logdata" << V();
    QTest::newRow("letters") << "Show-a.b.logdata" << V();
    // Many number parsers take a leading plus; here only digits count.
    QTest::newRow("sign") << "Show-+1.2.logdata" << V();
    QTest::newRow("no minor") << "Show-1.logdata" << V();
    QTest::newRow("empty part") << "Show-.2.logdata" << V();
    QTest::newRow("no dash") << "Show1.2.logdata" << V();
    // The dash is looked for in the file name alone. Searching the whole path would find 1.2 in
    // the folder name.
    QTest::newRow("dash only in folder") << "/a-1.2/Show.logdata" << V();
    QTest::newRow("other extension") << "Show-1.2.json" << V();
    QTest::newRow("three parts") << "Show-1.2.3.logdata" << V();
}

void TestChangeLogFile::fileVersionParsing()
{
    QFETCH(QString, name);
    QFETCH(std::optional<cmn::FileVersion>, expected);
    const auto parsed = CL::ChangeLogFile::VersionFromFileName(name.toStdString());
    // Compared first because a mismatch ends the test here, so the dereference further down is
    // reached only when both hold a value.
    QCOMPARE(parsed.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(parsed->GetAsString(), expected->GetAsString());
}

void TestChangeLogFile::versionTexts()
{
    QVERIFY(cmn::FileVersion(1, 2) != cmn::FileVersion(11, 2));
    // Parts compare as numbers, major first: 11 beats 1 whatever the minors are, and in the next
    // line minor 12 beats 2, though as text "1.12" sorts before "1.2".
    QVERIFY(cmn::FileVersion(11, 2) > cmn::FileVersion(1, 12));
    QVERIFY(cmn::FileVersion(1, 12) >= cmn::FileVersion(1, 2));
    QVERIFY(cmn::FileVersion(1, 2) >= cmn::FileVersion(1, 2));

    cmn::KIVOVersion version(3, 2);
    QCOMPARE(version.GetAsString(), std::string("3.2"));
    QVERIFY(version.SetWithString("12.40"));
    QCOMPARE(version, cmn::KIVOVersion(12, 40));
    QVERIFY(!version.SetWithString("12"));
    QVERIFY(!version.SetWithString("x.1"));
    // A number too large for the type must be refused, not cut down to fit.
    QVERIFY(!version.SetWithString("70000.1"));
    QCOMPARE(version, cmn::KIVOVersion(12, 40));  // unchanged by the bad texts
    QCOMPARE(CL::ChangeLogFile::FileName("Show", version), std::string("Show-12.40.logdata"));
    QVERIFY(cmn::KIVOVersion(3, 0) < cmn::KIVOVersion(3, 1));
    QVERIFY(cmn::KIVOVersion(2, 9) < cmn::KIVOVersion(3, 0));
}

void TestChangeLogFile::findLatest()
{
    QTemporaryDir folder;
    const fs::path base(folder.path().toStdString());
    // A folder without logs gives an empty path, not an error.
    QVERIFY(CL::ChangeLogFile::FindLatest(base).empty());
    // The content "{}" is no readable log, so the choice rests on names alone. Text order would
    // put 2.9 last; by number 11.2 wins, and "Show-x" has no version to compare.
    for (const char* name : {"Show-1.2.logdata", "Show-11.2.logdata", "Show-2.9.logdata", "Show-x.logdata"})
        WriteText(base / name, "{}");
    // Its 99.0 would win if folders were counted.
    fs::create_directory(base / "Show-99.0.logdata");  // a folder, not a log
    QCOMPARE(CL::ChangeLogFile::FindLatest(base).filename().string(), std::string("Show-11.2.logdata"));
}

void TestChangeLogFile::plainFileNames()
{
    // A plain name is a bare file name with a version, so joining it to a folder cannot lead out
    // of that folder.
    QVERIFY(CL::ChangeLogFile::IsPlainChangeLogFileName("Show-1.2.logdata"));
    QVERIFY(!CL::ChangeLogFile::IsPlainChangeLogFileName("../Show-1.2.logdata"));
    QVERIFY(!CL::ChangeLogFile::IsPlainChangeLogFileName("sub/Show-1.2.logdata"));
    // No slash and a valid version, yet refused because the base name is "..".
    QVERIFY(!CL::ChangeLogFile::IsPlainChangeLogFileName("..-1.2.logdata"));
    QVERIFY(!CL::ChangeLogFile::IsPlainChangeLogFileName("Show.logdata"));
}

// Runs the tests without an application object. The .moc include is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestChangeLogFile)
#include "tst_change_log_file.moc"
