/*
 * Tests the functions that decide whether a file name from outside may be used, how a name is
 * shown, and whether a path stays inside a folder. A slot ending in _data fills a table, and Qt
 * Test runs the slot with the same name minus that ending once per row. The early tests judge
 * names by their text and bytes alone. The last one builds real folders and links on disk, because
 * a link can lead outside although the name looks harmless.
 */
#include "kivo_networking_http/file_name_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kivo::networking;

class TestFileNameRules : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bareLog");
        QTest::addColumn<bool>("showFile");
        QTest::newRow("log") << "Show-1.12.logdata" << true << true;
        QTest::newRow("log with blanks and dashes") << "My Show - Act 2-3.0.logdata" << true << true;
        // A .logdata name that fails as a change log is refused as a show file too, so a bad
        // version cannot get in by the laxer check. The table further down accepts 255 as a major
        // number; 256 is one too many.
        QTest::newRow("log version past 255") << "Show-256.0.logdata" << false << false;
        QTest::newRow("log without version") << "Show.logdata" << false << false;
        QTest::newRow("log climbing") << "../Show-1.0.logdata" << false << false;
        QTest::newRow("log in a folder") << "a/Show-1.0.logdata" << false << false;
        // There is no slash here, so a search for separators would miss it, yet on Windows the
        // prefix selects a drive.
        QTest::newRow("log with a drive") << "C:Show-1.0.logdata" << false << false;
        QTest::newRow("log with a backslash") << "..\\Show-1.0.logdata" << false << false;
        QTest::newRow("hidden log") << ".Show-1.0.logdata" << false << false;
        QTest::newRow("plain file") << "show.json" << false << true;
        QTest::newRow("nested file") << "stems/1/piano.wav" << false << true;
        QTest::newRow("dot part") << "stems/./piano.wav" << false << false;
        QTest::newRow("climbing file") << "stems/../../x" << false << false;
        QTest::newRow("absolute file") << "/etc/passwd" << false << false;
        QTest::newRow("empty part") << "stems//piano.wav" << false << false;
        QTest::newRow("trailing slash") << "stems/" << false << false;
        QTest::newRow("control character") << "a\nb" << false << false;
        // The accented letter takes two bytes above 0x7F, so refusing all non-ASCII bytes would be
        // too strict.
        QTest::newRow("accented log") << QString::fromUtf8("Caf\u00e9 Show-1.0.logdata") << true << true;
        QTest::newRow("log with a C1 control") << QString::fromUtf8("Show\u0085-1.0.logdata") << false << false;
        // U+202E shows the text after it from right to left until U+202C. "atadgol.0.1-" then
        // reads as "-1.0.logdata", so the reader sees another name than the one stored.
        QTest::newRow("log with a right-to-left override")
            << QString::fromUtf8("Show\u202Eatadgol.0.1-\u202C-1.0.logdata") << false << false;
        QTest::newRow("log with a left-to-right isolate") << QString::fromUtf8("Show\u2066-1.0.logdata") << false << false;
        QTest::newRow("log with a right-to-left mark") << QString::fromUtf8("Show\u200F-1.0.logdata") << false << false;
        QTest::newRow("log with an Arabic letter mark") << QString::fromUtf8("Show\u061C-1.0.logdata") << false << false;
        QTest::newRow("file with an embedding") << QString::fromUtf8("stems/\u202Bpiano.wav") << false << false;
        QTest::newRow("empty") << "" << false << false;
        // Delete is 0x7F, so a test for characters below 0x20 does not catch it.
        QTest::newRow("log with delete") << "Sho\x7Fw-1.0.logdata" << false << false;
        QTest::newRow("log with a left-to-right embedding") << QString::fromUtf8("\u202AShow-1.0.logdata") << false
                                                            << false;
        QTest::newRow("file with a line separator") << QString::fromUtf8("stems/a\u2028b.wav") << false << false;
        QTest::newRow("file with pop directional isolate") << QString::fromUtf8("stems/a\u2069.wav") << false
                                                           << false;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, bareLog);
        QFETCH(bool, showFile);
        QCOMPARE(IsBareChangelogFileName(name.toStdString()), bareLog);
        QCOMPARE(IsSafeShowFileName(name.toStdString()), showFile);
    }

    void canonical_log_names_data()
    {
        // A canonical name is the one spelling of its version: 01.1 and 1.1 hold the same numbers,
        // and accepting both would give one version two file names.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("canonical");
        QTest::newRow("as the player writes it") << "demo-1.1.logdata" << true;
        QTest::newRow("zero parts") << "demo-0.0.logdata" << true;
        QTest::newRow("the highest") << "demo-255.10.logdata" << true;
        QTest::newRow("leading zero in the major") << "demo-01.1.logdata" << false;
        QTest::newRow("leading zeros in both") << "demo-01.01.logdata" << false;
        QTest::newRow("a zero written twice") << "demo-1.00.logdata" << false;
        QTest::newRow("not a log name") << "../demo-1.1.logdata" << false;
    }

    void canonical_log_names()
    {
        QFETCH(QString, name);
        QFETCH(bool, canonical);
        QCOMPARE(IsCanonicalChangelogFileName(name.toStdString()), canonical);
    }

    void bytes_that_are_not_utf8_are_refused_data()
    {
        // The column holds raw bytes because a QString would replace the invalid sequences before
        // the check saw them.
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("stray continuation") << QByteArray("Show\x80-1.0.logdata");
        // C0 AF is a two-byte spelling of 0x2F, the slash. The next row does the same with U+202E
        // in four bytes instead of three.
        QTest::newRow("overlong slash") << QByteArray("Show\xC0\xAF-1.0.logdata");
        QTest::newRow("overlong override") << QByteArray("Show\xF0\x82\x80\xAE-1.0.logdata");
        QTest::newRow("surrogate") << QByteArray("Show\xED\xA0\x80-1.0.logdata");
        QTest::newRow("cut short") << QByteArray("Show-1.0.logdata\xE2\x80");
    }

    void bytes_that_are_not_utf8_are_refused()
    {
        QFETCH(QByteArray, name);
        QVERIFY(!IsBareChangelogFileName(name.toStdString()));
        QVERIFY(!IsSafeShowFileName(name.toStdString()));
    }

    void shown_names_hide_what_is_refused()
    {
        // A refused character becomes one question mark however many bytes it has: U+202E takes
        // three. Invalid bytes are replaced one by one, so C0 AF below gives two.
        const std::string spoof = QString::fromUtf8("Show\u202Egpj.exe\n-1.0.logdata").toStdString();
        QCOMPARE(ShownFileName(spoof), std::string("Show?gpj.exe?-1.0.logdata"));
        // The literal is split because b is a hex digit and would otherwise be read as part of the
        // \xAF escape.
        QCOMPARE(ShownFileName(std::string("a\xC0\xAF" "b")), std::string("a??b"));
        const std::string accented = QString::fromUtf8("Café-1.0.logdata").toStdString();
        QCOMPARE(ShownFileName(accented), accented);
        QCOMPARE(ShownFileName(std::string(1000, 'x')).size(), std::size_t(200));
    }

    void resolution_stays_inside_through_links()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("show");
        QVERIFY(QDir().mkpath(folder + "/stems"));
        QVERIFY(QDir().mkpath(root.filePath("outside")));
        // "escape" leads out of the folder and "alias" to a place within it, so refusing links
        // altogether would fail this test too.
        QVERIFY(QFile::link(root.filePath("outside"), folder + "/escape"));
        QVERIFY(QFile::link(folder + "/stems", folder + "/alias"));

        // Neither stems/new nor the file exists yet; a target must resolve before it is created.
        const auto inside = ResolveInsideFolder(folder.toStdString(), "stems/new/piano.wav");
        QVERIFY(inside.has_value());
        // The expected path is canonical because the temporary folder may itself lie behind a
        // link.
        QCOMPARE(QString::fromStdString(inside->string()),
                 QDir(folder).canonicalPath() + "/stems/new/piano.wav");
        QVERIFY(ResolveInsideFolder(folder.toStdString(), "alias/piano.wav").has_value());
        QVERIFY(!ResolveInsideFolder(folder.toStdString(), "escape/piano.wav").has_value());
        QVERIFY(!ResolveInsideFolder(folder.toStdString(), "../outside/x").has_value());
        QVERIFY(!ResolveInsideFolder(root.filePath("missing").toStdString(), "x").has_value());
    }
};

QTEST_GUILESS_MAIN(TestFileNameRules)
#include "tst_file_name_rules.moc"
