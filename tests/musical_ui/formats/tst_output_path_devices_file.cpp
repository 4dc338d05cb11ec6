/*
 * Checks that a JSON list of id and hwid pairs is read into a map, written back and refused when
 * malformed. The refusal tests prepare a path, call Read and compare the whole text of the
 * std::runtime_error, so rewording a message breaks them. The other tests compare decoded entries,
 * exact bytes on disk, or a map that went through Write and then Read. Qt Test runs init before
 * each test function and each data row, so every case starts in an empty temporary folder and
 * depends on no other case.
 */
#include "output_path_devices_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

using kivo::qt::OutputPathDevicesFile;
using PathMap = OutputPathDevicesFile::PathMap;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. A failed check here returns from this helper alone: the failure is
// recorded, but the calling test runs on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Uses the id both as map key and as the path's own id, and leaves the name empty. If an id is
// given twice, the later device replaces the earlier one.
PathMap Paths(std::initializer_list<std::pair<std::string, std::string>> entries)
{
    PathMap paths;
    for (const auto& [id, device] : entries)
        paths[id] = CL::OutputPath(id, std::string(), device);
    return paths;
}

// {"outputpaths": and a list nested depth deep.
QByteArray Nested(int depth)
{
    // The outermost bracket pair is the outputpaths list itself, so depth 1 gives an empty list
    // and depth 2 a list whose first element is a list.
    return "{\"outputpaths\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

// Files may grow no further than a few bytes while it lives, even for root.
class FileSizeLimit
{
public:
    // Lowers the limit for the whole process, so keep the scope of this object small.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous_);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Once ignored,
        // the write fails with an error that the code under test can report. This has to come
        // before the limit is lowered.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        // Lowers the soft limit and keeps the hard one, because a process without privileges may
        // raise its soft limit again only up to the hard limit.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Undoes the steps in reverse: the old limit returns first, so the default signal action
        // is never active under the low limit.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace

class TestOutputPathDevicesFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The new folder is made before the old one is released; releasing it deletes that folder
        // with whatever the previous case left there.
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
    }

    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");

        QTest::newRow("parse error") << QByteArray("{\"outputpaths\":[{\"id\":\"a\" \"hwid\":\"b\"}]}")
                                     << "The output path config file has a parse error: 6 Missing a comma or '}' "
                                        "after an object member.";
        QTest::newRow("no list") << QByteArray("{\"paths\":[]}")
                                 << "The output path config file does not contain a field called \"outputpaths\" "
                                    "and cannot be read.";
        // The double space before "does" is part of the expected text, since the comparison is
        // exact.
        QTest::newRow("first without id") << QByteArray("{\"outputpaths\":[{\"hwid\":\"b\"}]}")
                                          << "The first outputpath found  does not have an id. Failing.";
        // An element without an id is located by the id before it, here A.
        QTest::newRow("second without id")
            << QByteArray("{\"outputpaths\":[{\"id\":\"A\",\"hwid\":\"b\"},{\"hwid\":\"c\"}]}")
            << "The outputpath after the outputpath with id A  does not have an id. Failing.";
        QTest::newRow("without hwid") << QByteArray("{\"outputpaths\":[{\"id\":\"A\"}]}")
                                      << "The outputpath with id A  does not have a hwid. Failing.";
        // An empty id counts as present, so the complaint is about the hwid. The message still
        // says "first outputpath", as there is no id text to show.
        QTest::newRow("empty id without hwid") << QByteArray("{\"outputpaths\":[{\"id\":\"\"}]}")
                                               << "The first outputpath found  does not have a hwid. Failing.";
        // The list holds a well-formed object, yet the root itself must be an object.
        QTest::newRow("root a list") << QByteArray("[{\"outputpaths\":[]}]")
                                     << "The output path config file does not hold an object and cannot be read.";
        QTest::newRow("root a text") << QByteArray("\"outputpaths\"")
                                     << "The output path config file does not hold an object and cannot be read.";
        QTest::newRow("list an object")
            << QByteArray("{\"outputpaths\":{\"id\":\"A\",\"hwid\":\"b\"}}")
            << "The output path config file's field \"outputpaths\" is not a list and cannot be read.";
        QTest::newRow("element a text") << QByteArray("{\"outputpaths\":[{\"id\":\"A\",\"hwid\":\"b\"},\"C\"]}")
                                        << "The outputpath after the outputpath with id A  is not an object. Failing.";
        QTest::newRow("id a number") << QByteArray("{\"outputpaths\":[{\"id\":7,\"hwid\":\"b\"}]}")
                                     << "The first outputpath found  has an id that is not a text. Failing.";
        // Guards against a reader that recurses once per level and runs out of stack. The content
        // is 240016 bytes, well below the size cap, so it is the element check that refuses it:
        // the first element is a list.
        QTest::newRow("nested 120000 deep") << Nested(120000)
                                            << "The first outputpath found  is not an object. Failing.";
        QTest::newRow("hwid null") << QByteArray("{\"outputpaths\":[{\"id\":\"A\",\"hwid\":null}]}")
                                   << "The outputpath with id A  has a hwid that is not a text. Failing.";
    }

    void refusesBadFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = folder_->filePath(QStringLiteral("outputpathdevices.json"));
        WriteAll(path, content);
        try {
            OutputPathDevicesFile::Read(path.toStdString());
            // Without this line the test would pass when Read returns normally. An exception of
            // another type is not caught below and fails the test too.
            QFAIL("the file was read");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void refusesMissingFile()
    {
        const std::string path = folder_->filePath(QStringLiteral("outputpathdevices.json")).toStdString();
        try {
            OutputPathDevicesFile::Read(path);
            QFAIL("a missing file was read");
        } catch (const std::runtime_error& error) {
            QCOMPARE(std::string(error.what()), "The Output path config file " + path + " does not exist.");
        }
    }

    // Past the size cap or not a regular file: refused unread (a named pipe
    // would block the open).
    void refusesOversizedAndSpecialFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // One byte more than kMaxFileBytes, the smallest size that is refused.
        QTest::newRow("past the cap") << "big" << " is 4194305 bytes long, more than the 4194304 allowed.";
        QTest::newRow("named pipe") << "fifo" << " is not a file.";
        QTest::newRow("folder") << "folder" << " is not a file.";
    }

    void refusesOversizedAndSpecialFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = folder_->filePath(QStringLiteral("outputpathdevices.json"));
        if (kind == "big") {
            QByteArray content("{\"outputpaths\":[]}");
            // Pads the 18 bytes of valid JSON with spaces up to the cap plus one. Trailing spaces
            // are legal JSON, so size is the sole reason to refuse it.
            content.append(QByteArray(static_cast<qsizetype>(OutputPathDevicesFile::kMaxFileBytes) + 1 - content.size(), ' '));
            WriteAll(path, content);
        } else if (kind == "fifo") {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            // A folder takes the file's own name, so the path exists but cannot be read as a file.
            QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("outputpathdevices.json")));
        }
        try {
            OutputPathDevicesFile::Read(path.toStdString());
            QFAIL("the file was read");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), "The Output path config file " + path + message);
        }
    }

    void readsEntries_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected"); // id=hwid, in map order

        QTest::newRow("empty list") << QByteArray("{\"outputpaths\":[]}") << QStringList{};
        // For a repeated id the last entry counts: x is replaced by y.
        QTest::newRow("later wins") << QByteArray("{\"outputpaths\":[{\"id\":\"A\",\"hwid\":\"x\"},{\"id\":\"A\",\"hwid\":\"y\"}]}")
                                    << QStringList{"A=y"};
        // Unknown members are skipped at both levels, hwid may stand before id, and an empty hwid
        // is accepted. The file lists b before a, but the map yields a first.
        QTest::newRow("other members ignored")
            << QByteArray("{\"v\":1,\"outputpaths\":[{\"hwid\":\"d\",\"x\":[1],\"id\":\"b\"},{\"id\":\"a\",\"hwid\":\"\"}]}")
            << QStringList{"a=", "b=d"};
        // Covers an é given as an escape and one given as raw UTF-8; both must decode to the same
        // character.
        QTest::newRow("escapes") << QByteArray("{\"outputpaths\":[{\"id\":\"q\\\"t\\tu\\u001F\",\"hwid\":\"caf\\u00e9 é\"}]}")
                                 << QStringList{QString::fromUtf8("q\"t\tu\x1f=café é")};
    }

    void readsEntries()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        const QString path = folder_->filePath(QStringLiteral("outputpathdevices.json"));
        WriteAll(path, content);
        const PathMap paths = OutputPathDevicesFile::Read(path.toStdString());
        QStringList read;
        for (const auto& [id, outputPath] : paths) {
            // The key and the id stored in the path must agree, and the name stays empty because
            // the file has no field for it.
            QCOMPARE(outputPath.GetId(), id);
            QVERIFY(outputPath.GetName().empty());
            read << QString::fromStdString(id + "=" + outputPath.GetDeviceId());
        }
        QCOMPARE(read, expected);
    }

    void writesCompactForm_data()
    {
        QTest::addColumn<QStringList>("entries"); // id=hwid
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("no paths") << QStringList{} << QByteArray("{\"outputpaths\":[]}");
        // Ids are ordered by their UTF-8 bytes, not alphabetically: B is 0x42, a is 0x61 and é
        // starts with 0xC3. The id a precedes a0 because it is its prefix.
        QTest::newRow("byte order of ids")
            << QStringList{QString::fromUtf8("é=1"), "a=2", "B=3", "a0=4"}
            << QByteArray("{\"outputpaths\":[{\"id\":\"B\",\"hwid\":\"3\"},{\"id\":\"a\",\"hwid\":\"2\"},{\"id\":\"a0\",\"hwid\":\"4\"},"
                          "{\"id\":\"é\",\"hwid\":\"1\"}]}");
        QTest::newRow("escapes") << QStringList{QString::fromUtf8("q\"\\t\tu\x1f\n=caf\xc3\xa9")}
                                 << QByteArray("{\"outputpaths\":[{\"id\":\"q\\\"\\\\t\\tu\\u001F\\n\",\"hwid\":\"café\"}]}");
    }

    void writesCompactForm()
    {
        QFETCH(QStringList, entries);
        QFETCH(QByteArray, bytes);
        PathMap paths;
        for (const QString& entry : entries) {
            const std::string id = entry.section(QLatin1Char('='), 0, 0).toStdString();
            // The id ends at the first equals sign and the rest is the device. The two extra texts
            // would show up in the byte comparison if Write stored them.
            paths[id] = CL::OutputPath(id, "name is not stored", entry.section(QLatin1Char('='), 1).toStdString(),
                                       "nor the device name");
        }
        const QString path = folder_->filePath(QStringLiteral("outputpathdevices.json"));
        OutputPathDevicesFile::Write(path.toStdString(), paths);
        QCOMPARE(ReadAll(path), bytes);
        if (entries.isEmpty())
            QCOMPARE(ReadAll(path).size(), 18);

        // Read back: the same identifiers and devices.
        const PathMap back = OutputPathDevicesFile::Read(path.toStdString());
        // Comparing sizes first catches surplus entries, which the loop over the original map
        // would not notice.
        QCOMPARE(back.size(), paths.size());
        for (const auto& [id, outputPath] : paths)
            QCOMPARE(back.at(id).GetDeviceId(), outputPath.GetDeviceId());
    }

    void roundTripKeepsEveryByte()
    {
        std::string odd;
        // Bytes 1 to 31 are the control characters that JSON forbids unescaped inside a string.
        for (int c = 1; c < 0x20; ++c)
            odd += static_cast<char>(c);
        // Adds nine bytes: quote, backslash, slash, space, 0x7F and one four-byte UTF-8 character,
        // which must come back unsplit and unchanged.
        odd += std::string("\"\\/ \x7f\xf0\x9f\x8e\xb5", 9);
        const PathMap paths = Paths({{odd, odd}, {"plain", ""}});
        const std::string path = folder_->filePath(QStringLiteral("devices.json")).toStdString();
        OutputPathDevicesFile::Write(path, paths);
        const PathMap back = OutputPathDevicesFile::Read(path);
        QCOMPARE(back.size(), std::size_t(2));
        QCOMPARE(back.at(odd).GetDeviceId(), odd);
        QCOMPARE(back.at("plain").GetDeviceId(), std::string());
    }

    // A write that cannot finish leaves the file it was to replace whole.
    void failedWriteKeepsOldFile()
    {
        const QString path = folder_->filePath(QStringLiteral("outputpathdevices.json"));
        const QByteArray old = "{\"outputpaths\":[{\"id\":\"main\",\"hwid\":\"Desk\"}]}";
        // Has to run before the limit is set, because these 45 bytes would themselves exceed 16.
        WriteAll(path, old);
        const PathMap paths = Paths({{"main", "A device with a long name"}, {"other", "Another device"}});
        bool thrown = false;
        {
            // The new content is far longer than 16 bytes, so it cannot be written in full. The
            // block ends before the checks, which lifts the limit for them and for any test log
            // going to a file.
            FileSizeLimit limit(16);
            try {
                OutputPathDevicesFile::Write(path.toStdString(), paths);
            } catch (const std::runtime_error& error) {
                thrown = QString::fromUtf8(error.what()).startsWith(QStringLiteral("The output path config file "));
            }
        }
        QVERIFY(thrown);
        QCOMPARE(ReadAll(path), old);
        // No visible leftover, such as a partly written temporary file, may remain beside the old
        // one.
        QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QStringList{"outputpathdevices.json"});
    }

    void writeIntoMissingFolderThrows()
    {
        // The folder "gone" is never created, and Write is expected to throw instead of creating
        // it.
        const std::string path = folder_->filePath(QStringLiteral("gone/outputpathdevices.json")).toStdString();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, OutputPathDevicesFile::Write(path, Paths({{"a", "b"}})));
    }

private:
    std::unique_ptr<QTemporaryDir> folder_;
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOutputPathDevicesFile)
#include "tst_output_path_devices_file.moc"
