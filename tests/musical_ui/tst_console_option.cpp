/*
 * Builds a C-style argument vector from each data row and checks whether HasConsoleOption finds
 * the console option in it.
 */
#include "console_option.h"

#include <QTest>

#include <string>
#include <vector>

class TestConsoleOption : public QObject
{
    Q_OBJECT

private slots:
    void detects_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("console");

        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("short") << QStringList{"-c"} << true;
        QTest::newRow("long") << QStringList{"--console"} << true;
        QTest::newRow("after others") << QStringList{"--verbose", "show", "-c"} << true;
        // This row and the next two differ from an accepted spelling in one detail each, so the
        // match has to be exact.
        QTest::newRow("upper case") << QStringList{"-C"} << false;
        QTest::newRow("with value") << QStringList{"--console=x"} << false;
        QTest::newRow("single dash long") << QStringList{"-console"} << false;
        QTest::newRow("both") << QStringList{"-c", "--console"} << true;
    }

    void detects()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, console);

        std::vector<std::string> storage{"-c"}; // the program name is never an option
        for (const QString& argument : arguments)
            storage.push_back(argument.toStdString());
        // Pointers are taken only once storage is complete, since a push_back may move the
        // strings.
        std::vector<char*> argv;
        for (std::string& text : storage)
            argv.push_back(text.data());
        // The null ends argv as in main and is not counted.
        argv.push_back(nullptr);

        QCOMPARE(kivo::qt::HasConsoleOption(int(storage.size()), argv.data()), console);
    }
};

QTEST_APPLESS_MAIN(TestConsoleOption)
#include "tst_console_option.moc"
