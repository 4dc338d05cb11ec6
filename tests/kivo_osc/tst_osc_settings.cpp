/*
 * Checks how the OSC settings are written to a JSON file and read back, and what a bad file does
 * to them. Most read tests start from an object with values unlike the defaults, so that values
 * kept, values read and values replaced by a default can be told apart. A file that is damaged,
 * oversize or not a regular file leaves the object as it was, whereas a single bad member is
 * replaced and the others are still read. Messages are checked by capturing stderr around the
 * read.
 */
#include "osc_settings.h"
#include "support/stderr_capture.h"

#include "bounded_child.h"
#include "planted_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

using kivo::osc::OscSettings;

namespace {

// QVERIFY and QCOMPARE return from this helper only: the test is marked as failed, but its body
// goes on after the call.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

qint64 PeakResidentKb()
{
    // The peak resident size of the whole process, in kilobytes on Linux. It does not fall when
    // memory is released, so it shows even a buffer that was freed again.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestOscSettings : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const OscSettings settings;
        QCOMPARE(settings.oscEnabled, true);
        QCOMPARE(settings.oscListenPort, 55037);
    }

    void round_trip_through_a_file_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("port");
        QTest::newRow("defaults") << true << 55037;
        QTest::newRow("off on 9000") << false << 9000;
        QTest::newRow("highest port") << true << 65535;
    }

    void round_trip_through_a_file()
    {
        QFETCH(bool, enabled);
        QFETCH(int, port);
        QTemporaryDir dir;
        // the folder does not exist yet: the write makes it
        const QString path = QDir(dir.path()).filePath(QStringLiteral("product/sub/osc_settings.kivo"));

        QVERIFY(OscSettings(enabled, port).Write(path.toStdString()));

        // Starts with the opposite switch and another port, so a read that leaves either one alone
        // is noticed. For 65535 this makes 65536, which fits because the port is held as an int.
        OscSettings read(!enabled, port + 1);
        read.Read(path.toStdString());
        QCOMPARE(read.oscEnabled, enabled);
        QCOMPARE(read.oscListenPort, port);
    }

    void written_file_is_indented_json_in_key_order()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("osc_settings.kivo"));
        WriteFile(path, "old contents that are much longer than the new file will be, to catch a missing truncate");

        QVERIFY(OscSettings(false, 9000).Write(path.toStdString()));
        // The exact bytes are fixed, including the indent of four spaces and the final newline. No
        // listening address was set, so there is no key for it.
        QCOMPARE(ReadFile(path), QByteArray("{\n"
                                            "    \"oscEnabled\": false,\n"
                                            "    \"oscListenPort\": 9000,\n"
                                            "    \"version\": \"1.0\"\n"
                                            "}\n"));
        // nothing but the file itself is left in the folder
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("osc_settings.kivo")});
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("port");
        // the object starts as (true, 1234) so that "unchanged" is visible
        QTest::newRow("both members") << QByteArray(R"({"version":"1.0","oscEnabled":false,"oscListenPort":9000})")
                                      << false << 9000;
        QTest::newRow("enabled on another port")
            << QByteArray(R"({"version":"1.0","oscEnabled":true,"oscListenPort":55040})") << true << 55040;
        // Another version means that no member is taken, so both starting values remain.
        QTest::newRow("another version")
            << QByteArray(R"({"version":"2.0","oscEnabled":false,"oscListenPort":9000})") << true << 1234;
        // The version must be the text "1.0"; a number of the same value counts as another
        // version.
        QTest::newRow("version as a number")
            << QByteArray(R"({"version":1.0,"oscEnabled":false,"oscListenPort":9000})") << true << 1234;
        QTest::newRow("no version") << QByteArray(R"({"oscEnabled":false,"oscListenPort":9000})") << true << 1234;
        // No port the system would pick at each show load: the default.
        QTest::newRow("version only") << QByteArray(R"({"version":"1.0"})") << false << 55037;
        // The text "true" is not a boolean and reads as off; the port beside it is still taken.
        QTest::newRow("enabled not a boolean")
            << QByteArray(R"({"version":"1.0","oscEnabled":"true","oscListenPort":9000})") << false << 9000;
        // A fraction is not rounded or cut to 9000; the port falls back to the default.
        QTest::newRow("port not whole")
            << QByteArray(R"({"version":"1.0","oscEnabled":true,"oscListenPort":9000.5})") << true << 55037;
        QTest::newRow("port a text")
            << QByteArray(R"({"version":"1.0","oscEnabled":true,"oscListenPort":"9000"})") << true << 55037;
        // 1e12 is a whole number but beyond an int, so it must be refused before it is narrowed.
        QTest::newRow("port too large")
            << QByteArray(R"({"version":"1.0","oscEnabled":true,"oscListenPort":1e12})") << true << 55037;
        QTest::newRow("port 0")
            << QByteArray(R"({"version":"1.0","oscEnabled":true,"oscListenPort":0})") << true << 55037;
        QTest::newRow("port negative")
            << QByteArray(R"({"version":"1.0","oscEnabled":true,"oscListenPort":-9000})") << true << 55037;
        // 65536 would become 0 if cut to 16 bits, so the range is tested on the full number.
        QTest::newRow("port past 16 bits")
            << QByteArray(R"({"version":"1.0","oscEnabled":true,"oscListenPort":65536})") << true << 55037;
        QTest::newRow("port 1") << QByteArray(R"({"version":"1.0","oscEnabled":true,"oscListenPort":1})") << true
                                << 1;
        QTest::newRow("port 65535")
            << QByteArray(R"({"version":"1.0","oscEnabled":true,"oscListenPort":65535})") << true << 65535;
    }

    void read()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, enabled);
        QFETCH(int, port);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("osc_settings.kivo"));
        WriteFile(path, contents);

        // These are neither the defaults nor values found in the table's files, except for the
        // switch, which several rows share.
        OscSettings settings(true, 1234);
        settings.Read(path.toStdString());
        QCOMPARE(settings.oscEnabled, enabled);
        QCOMPARE(settings.oscListenPort, port);
    }

    void default_port_is_said_once_in_the_log_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("said");
        QTest::newRow("no port") << QByteArray(R"({"version":"1.0","oscEnabled":true})") << true;
        QTest::newRow("port 0") << QByteArray(R"({"version":"1.0","oscEnabled":true,"oscListenPort":0})") << true;
        QTest::newRow("a valid port")
            << QByteArray(R"({"version":"1.0","oscEnabled":true,"oscListenPort":9000})") << false;
    }

    void default_port_is_said_once_in_the_log()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("osc_settings.kivo"));
        WriteFile(path, contents);

        // The capture has to exist before Read so that the message lands in it.
        StderrCapture capture;
        OscSettings settings;
        settings.Read(path.toStdString());
        const QString log = QString::fromStdString(capture.text());
        // Counted rather than searched for, so a message said twice fails as well. The next check
        // wants the file's path in the log in just the same cases.
        QCOMPARE(log.count(QStringLiteral("the default port 55037 is used")), said ? 1 : 0);
        QCOMPARE(log.contains(path), said);
    }

    void listening_address_set_by_hand_data()
    {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("said");
        QTest::newRow("none: every interface") << QByteArray() << QStringLiteral("0.0.0.0") << false;
        QTest::newRow("loopback") << QByteArray(R"(,"oscListenAddress":"127.0.0.1")") << "127.0.0.1" << false;
        QTest::newRow("IPv6 loopback") << QByteArray(R"(,"oscListenAddress":"::1")") << "::1" << false;
        QTest::newRow("one interface") << QByteArray(R"(,"oscListenAddress":"192.168.1.20")") << "192.168.1.20"
                                       << false;
        // a slip of the hand keeps the server to this machine rather than open it to all
        QTest::newRow("host name") << QByteArray(R"(,"oscListenAddress":"desk.local")") << "127.0.0.1" << true;
        QTest::newRow("empty text") << QByteArray(R"(,"oscListenAddress":"")") << "127.0.0.1" << true;
        // An address must be a text: the number 127 is refused and gives loopback with a message,
        // like the unreadable texts above.
        QTest::newRow("number") << QByteArray(R"(,"oscListenAddress":127)") << "127.0.0.1" << true;
    }

    void listening_address_set_by_hand()
    {
        QFETCH(QByteArray, member);
        QFETCH(QString, address);
        QFETCH(bool, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("osc_settings.kivo"));
        // The first piece leaves the JSON object open. The member brings its own leading comma, so
        // an empty one still gives valid JSON once the brace is added.
        WriteFile(path, R"({"version":"1.0","oscEnabled":true,"oscListenPort":9000)" + member + "}");
        StderrCapture capture;
        OscSettings settings;
        // An address set beforehand must not survive the read: the row without a member expects
        // every interface and not 10.0.0.1.
        settings.oscListenAddress = "10.0.0.1";
        settings.Read(path.toStdString());
        QCOMPARE(QString::fromStdString(capture.text()).contains(QStringLiteral("oscListenAddress")), said);
        const QHostAddress expected(address);
        QCOMPARE(settings.ListenAddress(), address == QStringLiteral("0.0.0.0") ? QHostAddress(QHostAddress::Any)
                                                                                : expected);

        // Written back as it was read; a file without one stays without it.
        QVERIFY(settings.Write(path.toStdString()));
        QCOMPARE(ReadFile(path).contains("oscListenAddress"), !settings.oscListenAddress.empty());
        OscSettings again;
        again.Read(path.toStdString());
        // A second read of the written file must give an equal object, also after a refused
        // address.
        QCOMPARE(again, settings);
    }

    // Valid settings but padded past the limit: refused, not read.
    void oversize_file_is_damaged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("osc_settings.kivo"));
        const QByteArray valid = R"({"version":"1.0","oscEnabled":false,"oscListenPort":9000})";
        // Spaces after a JSON value are allowed, so the size is the one thing wrong here: the file
        // exceeds the limit by the length of the valid text.
        WriteFile(path, valid + QByteArray(OscSettings::kMaxFileBytes, ' '));

        StderrCapture capture;
        OscSettings settings(true, 1234);
        settings.Read(path.toStdString());
        QCOMPARE(settings, OscSettings(true, 1234));
        QVERIFY2(capture.text().find("is damaged: it is larger than 65536 bytes") != std::string::npos,
                 capture.text().c_str());

        // Within the limit the same settings are read.
        WriteFile(path, valid + QByteArray(OscSettings::kMaxFileBytes - valid.size(), ' '));
        // Valid text and spaces now add up to exactly kMaxFileBytes, which is still accepted, so
        // the limit itself is included.
        settings.Read(path.toStdString());
        QCOMPARE(settings, OscSettings(false, 9000));
    }

    // A file of hundreds of megabytes (sparse: no disk taken) costs no more
    // memory than the limit.
    void huge_file_is_not_read_whole()
    {
        constexpr qint64 kHugeBytes = 256LL * 1024 * 1024;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("osc_settings.kivo"));
        {
            // The block closes the file before it is read. Growing an empty file by resize makes
            // it read as zeros.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(kHugeBytes));
        }
        // Taken before the read, so that the difference shows what the read added to the peak.
        const qint64 peakBefore = PeakResidentKb();
        StderrCapture capture;
        OscSettings settings(false, 4000);
        settings.Read(path.toStdString());
        QCOMPARE(settings, OscSettings(false, 4000));
        const qint64 grownKb = PeakResidentKb() - peakBefore;
        // The bound is 32 MiB, an eighth of the file's 256 MiB, which leaves room for other
        // allocations while a read of the whole file would still exceed it.
        QVERIFY2(grownKb < 32 * 1024, qPrintable(QString("grew by %1 kB").arg(grownKb)));
    }

    // Something else in the file's place is refused at once, whatever it
    // is: a named pipe used to hold the start for good.
    void planted_file_keeps_the_settings_data() { test_support::AddPlantedRows(OscSettings::kMaxFileBytes + 1); }

    void planted_file_keeps_the_settings()
    {
        QFETCH(test_support::Planted, planted);
        QFETCH(qint64, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("osc_settings.kivo"));
        QVERIFY(test_support::Plant(path, planted, bytes));

        // The read runs in a child, so one that blocks ends as an unfinished outcome instead of
        // stopping the whole test run.
        const test_support::ChildOutcome outcome = test_support::RunInChild(
            [&] {
                // The capture is made inside the child, because the message is written there.
                StderrCapture capture;
                OscSettings settings(false, 1234);
                settings.Read(path.toStdString());
                // The result comes back as text: a first line with the verdict, then the captured
                // log.
                return std::string(settings == OscSettings(false, 1234) ? "kept" : "changed") + "\n"
                    + capture.text();
            },
            5000);
        QVERIFY2(outcome.finished, "reading the settings did not return");
        // A search from the end that may match at position 0 only, which makes it a test for the
        // beginning of the text.
        QVERIFY2(outcome.text.rfind("kept\n", 0) == 0, outcome.text.c_str());
        QVERIFY2(outcome.text.find("is damaged") != std::string::npos, outcome.text.c_str());
    }

    void damaged_file_keeps_the_settings_and_the_file_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << QByteArray(R"({"version":"1.0","oscEnabled":fal)");
        // The length is given because the first byte is zero and would otherwise end the text at
        // once.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4);
        // The object inside would be readable, but the top level must be an object and not an
        // array.
        QTest::newRow("array at the top") << QByteArray(R"([{"version":"1.0","oscEnabled":false}])");
    }

    void damaged_file_keeps_the_settings_and_the_file()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("osc_settings.kivo"));
        WriteFile(path, contents);

        OscSettings settings;
        settings.Read(path.toStdString());
        // The settings stay at their defaults, so the switch is still on even where the damaged
        // text says false.
        QCOMPARE(settings, OscSettings());
        // Read must not repair or replace a damaged file; its bytes are still there for the user
        // to mend.
        QCOMPARE(ReadFile(path), contents);
    }

    void missing_file_keeps_the_settings()
    {
        QTemporaryDir dir;
        OscSettings settings(false, 4000);
        // Announced before the read, since it applies to messages that come later. The test also
        // fails if the warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, "Failed to open osc settings file.");
        settings.Read(dir.filePath(QStringLiteral("none.kivo")).toStdString());
        QCOMPARE(settings, OscSettings(false, 4000));
    }

    void failed_write_leaves_the_file_and_says_so()
    {
        QTemporaryDir dir;
        // a folder where the file should be: it cannot be replaced
        const QString blocked = dir.filePath(QStringLiteral("blocked"));
        QVERIFY(QDir().mkpath(blocked));
        // Write reports failure by its return value, and the folder in the way must still be there
        // afterwards.
        QVERIFY(!OscSettings().Write(blocked.toStdString()));
        QVERIFY(QFileInfo(blocked).isDir());

        // a plain file in the place of the folder: the folder cannot be made
        const QString plain = dir.filePath(QStringLiteral("plain"));
        WriteFile(plain, "x");
        // The path runs through the plain file as if it were a folder, so creating the parent
        // folder fails before any settings are written.
        QVERIFY(!OscSettings().Write(QDir(plain).filePath(QStringLiteral("osc_settings.kivo")).toStdString()));
        QCOMPARE(ReadFile(plain), QByteArray("x"));
    }

    void travels_in_a_variant()
    {
        // The object is copied into the variant and out again, and both fields must survive.
        // Neither value is a default, so an empty object returned by a failed conversion would be
        // noticed.
        const QVariant value = QVariant::fromValue(OscSettings(false, 7000));
        QCOMPARE(value.value<OscSettings>(), OscSettings(false, 7000));
    }
};

QTEST_GUILESS_MAIN(TestOscSettings)
#include "tst_osc_settings.moc"
