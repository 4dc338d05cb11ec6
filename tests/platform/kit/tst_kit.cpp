#include "kit/cout_buffer.h"
#include "kit/numeric_string_compare.h"
#include "kit/path.h"

#include <QtTest>

#include <map>
#include <sstream>

class TestKit : public QObject {
    Q_OBJECT

private slots:
    void numericOrder_data();
    void numericOrder();
    void numericOrderSortsSongNumbers();
    void splitPath_data();
    void splitPath();
    void coutBufferWritesWholeLines();
};

void TestKit::numericOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");  // sign of Compare(a, b)

    QTest::newRow("2 before 10") << "2" << "10" << -1;
    QTest::newRow("10 before 10A") << "10" << "10A" << -1;
    QTest::newRow("10A before 11") << "10A" << "11" << -1;
    QTest::newRow("9B before 10") << "9B" << "10" << -1;
    QTest::newRow("equal texts") << "12" << "12" << 0;
    QTest::newRow("empty equal") << "" << "" << 0;
    QTest::newRow("empty first") << "" << "1" << -1;
    QTest::newRow("leading zero kept distinct") << "02" << "2" << -1;
    QTest::newRow("long digit runs") << "100000000000000000001" << "99999999999999999999" << 1;
    QTest::newRow("letters plainly") << "Act B" << "Act A" << 1;
    QTest::newRow("inner numbers") << "1-2" << "1-10" << -1;
}

void TestKit::numericOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    const int result = kit::NumericStringCompare::Compare(a.toStdString(), b.toStdString());
    QCOMPARE((result > 0) - (result < 0), expected);
    const int reverse = kit::NumericStringCompare::Compare(b.toStdString(), a.toStdString());
    QCOMPARE((reverse > 0) - (reverse < 0), -expected);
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
    QCOMPARE(QString::fromStdString(order), QStringLiteral("1 2 2B 10 10A 11 "));
}

void TestKit::splitPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "/shows/demo/Demo-1.2.logdata" << "/shows/demo" << "Demo-1.2.logdata";
    QTest::newRow("bare name") << "Demo-1.2.logdata" << "" << "Demo-1.2.logdata";
    QTest::newRow("root") << "/file" << "/" << "file";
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
    std::ostringstream target;
    {
        kit::CoutBuffer console(target);
        console << "count = " << 12 << ", hex " << std::hex << std::showbase << 31;
        QCOMPARE(QString::fromStdString(target.str()), QString());  // nothing before the line end
        console << kit::endl;
        QCOMPARE(QString::fromStdString(target.str()), QStringLiteral("count = 12, hex 0x1f\n"));
        console << "rest";
    }
    QCOMPARE(QString::fromStdString(target.str()), QStringLiteral("count = 12, hex 0x1f\nrest"));

    std::ostringstream plain;
    plain << "a" << kit::endl;
    QCOMPARE(QString::fromStdString(plain.str()), QStringLiteral("a\n"));
}

QTEST_APPLESS_MAIN(TestKit)
#include "tst_kit.moc"
