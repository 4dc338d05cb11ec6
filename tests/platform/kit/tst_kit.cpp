/*
 * Checks four small helpers: number-aware text comparison, path splitting, a line-buffered console
 * stream, and the cleaning of text from outside before it is shown or logged. The comparison,
 * splitting and cleaning tests take their inputs and expected results from tables, and the others
 * spell out a single case. Expected values are compared as Qt strings or byte arrays so that a
 * failure prints both sides. The tests share no state and can run in any order.
 */
#include "kit/cout_buffer.h"
#include "kit/numeric_string_compare.h"
#include "kit/outside_text.h"
#include "kit/path.h"

#include <QtTest>

#include <map>
#include <sstream>

class TestKit : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row, so
    // the two names must change together.
    void numericOrder_data();
    void numericOrder();
    void numericOrderSortsSongNumbers();
    void splitPath_data();
    void splitPath();
    void coutBufferWritesWholeLines();
    void outsideText_data();
    void outsideText();
    void outsideTextKeepsMeantLines();
};

void TestKit::numericOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");  // sign of Compare(a, b)

    QTest::newRow("2 before 10") << "2" << "10" << -1;
    QTest::newRow("10 before 10A") << "10" << "10A" << -1;
    QTest::newRow("10A before 11") << "10A" << "11" << -1;
    // Plain text order would put "9B" last, because '9' is greater than '1'. The digit runs have
    // to be compared as the numbers 9 and 10.
    QTest::newRow("9B before 10") << "9B" << "10" << -1;
    QTest::newRow("equal texts") << "12" << "12" << 0;
    QTest::newRow("empty equal") << "" << "" << 0;
    QTest::newRow("empty first") << "" << "1" << -1;
    // Both are the number 2, yet the result must not be 0: a map ordered by this comparison would
    // otherwise merge the two songs into one entry.
    QTest::newRow("leading zero kept distinct") << "02" << "2" << -1;
    // 21 digits against 20, both too large for a 64-bit integer, so a comparison that converted
    // the runs would overflow. Character by character the answer would be the opposite, '1' before
    // '9'.
    QTest::newRow("long digit runs") << "100000000000000000001" << "99999999999999999999" << 1;
    QTest::newRow("letters plainly") << "Act B" << "Act A" << 1;
    // The runs after the equal "1-" are compared as 2 and 10, so numbers count anywhere in the
    // text and not just at its start.
    QTest::newRow("inner numbers") << "1-2" << "1-10" << -1;
}

void TestKit::numericOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    const int result = kit::NumericStringCompare::Compare(a.toStdString(), b.toStdString());
    // Only the sign of the result is fixed, not its size; this turns any negative, zero or
    // positive value into -1, 0 or 1.
    QCOMPARE((result > 0) - (result < 0), expected);
    const int reverse = kit::NumericStringCompare::Compare(b.toStdString(), a.toStdString());
    // Swapping the arguments must flip the sign, or sorting could depend on which side an entry
    // happens to be on.
    QCOMPARE((reverse > 0) - (reverse < 0), -expected);
    // The call operator is a strict "less": equal texts must give false, as std::map requires of
    // its ordering.
    QCOMPARE(kit::NumericStringCompare()(a.toStdString(), b.toStdString()), expected < 0);
}

void TestKit::numericOrderSortsSongNumbers()
{
    std::map<std::string, int, kit::NumericStringCompare> songs;
    for (const char* number : {"10A", "2", "1", "10", "11", "2B"})
        songs[number] = 0;
    std::string order;
    for (const auto& entry : songs)
        order += entry.first + " ";
    // Every entry adds a space after itself, hence the one at the end. A missing number here would
    // mean that two keys were taken for equal.
    QCOMPARE(QString::fromStdString(order), QStringLiteral("1 2 2B 10 10A 11 "));
}

void TestKit::splitPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "/shows/demo/Demo-1.2.logdata" << "/shows/demo" << "Demo-1.2.logdata";
    QTest::newRow("bare name") << "Demo-1.2.logdata" << "" << "Demo-1.2.logdata";
    // The root keeps its slash; an empty folder would read like the bare name above.
    QTest::newRow("root") << "/file" << "/" << "file";
    // Backslashes separate on every platform the test runs on, not just on Windows.
    QTest::newRow("backslashes") << "C:\\shows\\a.logdata" << "C:\\shows" << "a.logdata";
    QTest::newRow("trailing separator") << "/shows/" << "/shows" << "";
}

void TestKit::splitPath()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    const auto [gotFolder, gotName] = kit::path::split(path.toStdString());
    QCOMPARE(QString::fromStdString(gotFolder), folder);
    QCOMPARE(QString::fromStdString(gotName), name);
}

void TestKit::coutBufferWritesWholeLines()
{
    // Declared outside the block because the console writes to it once more when it is destroyed.
    std::ostringstream target;
    {
        kit::CoutBuffer console(target);
        // 12 goes out before std::hex is set and stays decimal; 31 is 1 * 16 + 15, so it becomes
        // 0x1f.
        console << "count = " << 12 << ", hex " << std::hex << std::showbase << 31;
        QCOMPARE(QString::fromStdString(target.str()), QString());  // nothing before the line end
        console << kit::endl;
        QCOMPARE(QString::fromStdString(target.str()), QStringLiteral("count = 12, hex 0x1f\n"));
        // This has no line end, so it reaches the target only through the destructor at the end of
        // the block.
        console << "rest";
    }
    QCOMPARE(QString::fromStdString(target.str()), QStringLiteral("count = 12, hex 0x1f\nrest"));

    // kit::endl must also work on an ordinary stream, where it gives a plain line feed.
    std::ostringstream plain;
    plain << "a" << kit::endl;
    QCOMPARE(QString::fromStdString(plain.str()), QStringLiteral("a\n"));
}

void TestKit::outsideText_data()
{
    // Byte texts: the name as it came, what the screen shows, what a log
    // writes. "~" in the screen column stands for U+FFFD.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("screen");
    QTest::addColumn<QByteArray>("log");

    QTest::newRow("plain") << QByteArray("Act 1 - Overture") << QByteArray("Act 1 - Overture")
                           << QByteArray("Act 1 - Overture");
    QTest::newRow("Cyrillic, Japanese, Arabic, Hebrew stay")
        << QByteArray("Увертюра 序曲 افتتاحية פתיחה") << QByteArray("Увертюра 序曲 افتتاحية פתיחה")
        << QByteArray("Увертюра 序曲 افتتاحية פתיחה");
    QTest::newRow("line feed and carriage return") << QByteArray("a\nb\rc") << QByteArray("a~b~c")
                                                   << QByteArray("a\\u000Ab\\u000Dc");
    QTest::newRow("escape sequence") << QByteArray("\x1b[31mred") << QByteArray("~[31mred")
                                     << QByteArray("\\u001B[31mred");
    // The length is given because the constructor would otherwise stop at the nul byte.
    QTest::newRow("nul and DEL") << QByteArray("a\0b\x7f", 4) << QByteArray("a~b~") << QByteArray("a\\u0000b\\u007F");
    // The literal is split so that the "b" is not read as a further hex digit of \x85. The bytes
    // C2 85 encode U+0085.
    QTest::newRow("C1 control") << QByteArray("a\xc2\x85" "b") << QByteArray("a~b") << QByteArray("a\\u0085b");
    // U+202E makes what follows display from right to left, so the name would look like
    // "songexe.jpg" on the screen.
    QTest::newRow("right-to-left override") << QByteArray("song\xe2\x80\xaegpj.exe")
                                            << QByteArray("song~gpj.exe") << QByteArray("song\\u202Egpj.exe");
    QTest::newRow("embeddings, pop, isolates")
        << QByteArray("\xe2\x80\xaa\xe2\x80\xac\xe2\x81\xa6\xe2\x81\xa9") << QByteArray("~~~~")
        << QByteArray("\\u202A\\u202C\\u2066\\u2069");
    QTest::newRow("marks") << QByteArray("\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c") << QByteArray("~~~")
                           << QByteArray("\\u200E\\u200F\\u061C");
    QTest::newRow("line separator") << QByteArray("a\xe2\x80\xa8") << QByteArray("a~") << QByteArray("a\\u2028");
    // U+200D is invisible too, but scripts and joined emoji need it, so it is not treated like the
    // direction marks.
    QTest::newRow("zero-width joiner stays") << QByteArray("\xe2\x80\x8d") << QByteArray("\xe2\x80\x8d")
                                             << QByteArray("\xe2\x80\x8d");
    QTest::newRow("stray bytes") << QByteArray("a\xff\xc3") << QByteArray("a~~") << QByteArray("a\\xFF\\xC3");
    // A lax decoder would read C0 AF as "/". It is invalid UTF-8, and each of its bytes is
    // replaced separately.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("~~") << QByteArray("\\xC0\\xAF");
    // These three bytes would encode U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("~~~")
                               << QByteArray("\\xED\\xA0\\x80");
    QTest::newRow("cut sequence at the end") << QByteArray("a\xe2\x80") << QByteArray("a~~")
                                             << QByteArray("a\\xE2\\x80");
    QTest::newRow("four-byte character stays") << QByteArray("\xf0\x9f\x8e\xb5") << QByteArray("\xf0\x9f\x8e\xb5")
                                               << QByteArray("\xf0\x9f\x8e\xb5");
}

void TestKit::outsideText()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, screen);
    QFETCH(QByteArray, log);
    using namespace kit::outside_text;
    const std::string text = name.toStdString();
    QByteArray shown = screen;
    // Every "~" is replaced, so a row cannot expect a real tilde on the screen.
    shown.replace("~", "\xef\xbf\xbd");
    QCOMPARE(QByteArray::fromStdString(ForScreen(text)), shown);
    QCOMPARE(QByteArray::fromStdString(ForLog(text)), log);
}

// Texts whose lines are meant keep their line feeds, and nothing else.
void TestKit::outsideTextKeepsMeantLines()
{
    using namespace kit::outside_text;
    // The blank line survives, while the carriage return and the escape each become U+FFFD even
    // with LineBreaks::Keep.
    QCOMPARE(QByteArray::fromStdString(ForScreen("one\n\ntwo\r\x1b", LineBreaks::Keep)),
             QByteArray("one\n\ntwo\xef\xbf\xbd\xef\xbf\xbd"));
}

QTEST_APPLESS_MAIN(TestKit)
#include "tst_kit.moc"
