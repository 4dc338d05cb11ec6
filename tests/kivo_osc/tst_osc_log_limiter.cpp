/*
 * Drives the log limiter with a clock kept in a local variable and a string stream as the log, so
 * whole intervals pass without waiting. The first lines of an interval are written, the rest are
 * counted, and the count comes out as one line after the interval, from a later Write or from
 * Flush. A separate table checks how Shortened replaces bytes and cuts a single line.
 */
#include "osc_log_limiter.h"

#include <QTest>

#include <sstream>

using kivo::osc::OscLogLimiter;

namespace {

// Empty parts are skipped so that the newline ending the log adds no entry.
QStringList Lines(const std::ostringstream& out)
{
    return QString::fromStdString(out.str()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestOscLogLimiter : public QObject
{
    Q_OBJECT

private slots:
    void a_flood_gives_its_first_lines_and_then_their_count()
    {
        std::ostringstream out;
        qint64 now = 1000;
        OscLogLimiter log(out, [&now] { return now; });
        for (int i = 0; i < 1000; ++i)
            log.Write("faulty " + std::to_string(i));
        QCOMPARE(Lines(out), (QStringList{"faulty 0", "faulty 1", "faulty 2", "faulty 3", "faulty 4"}));

        // Within the interval the count waits.
        now += OscLogLimiter::kIntervalMs - 1;
        // Flush returns true while a count is still held back and false once nothing waits, as the
        // calls below show.
        QVERIFY(log.Flush());
        QCOMPARE(Lines(out).size(), OscLogLimiter::kLinesPerInterval);

        now += 1;
        QVERIFY(!log.Flush());
        // 1000 writes less the 5 let through leave 995.
        QCOMPARE(Lines(out).last(), QStringLiteral("995 more faulty OSC datagrams within 10 s were not logged one by one."));
        QVERIFY(!log.Flush());
        QCOMPARE(Lines(out).size(), OscLogLimiter::kLinesPerInterval + 1);

        // A new interval lets lines out again.
        now += 5 * OscLogLimiter::kIntervalMs;
        log.Write("later");
        QCOMPARE(Lines(out).last(), QStringLiteral("later"));
    }

    void a_flood_that_goes_on_is_counted_interval_by_interval()
    {
        std::ostringstream out;
        qint64 now = 0;
        OscLogLimiter log(out, [&now] { return now; });
        for (int i = 0; i < 30; ++i) {
            log.Write("faulty");
            now += OscLogLimiter::kIntervalMs / 10;
        }
        // three intervals of ten lines: five written, five counted, each
        const QStringList lines = Lines(out);
        QCOMPARE(lines.count(QStringLiteral("faulty")), 15);
        // The 11th and 21st writes start new intervals and put out the counts before them. No
        // write follows the third interval, so its count takes the Flush below.
        QCOMPARE(lines.filter(QStringLiteral("5 more faulty OSC datagrams")).size(), 2);
        QVERIFY(!log.Flush());
        QCOMPARE(Lines(out).filter(QStringLiteral("5 more faulty OSC datagrams")).size(), 3);
    }

    void lines_are_short_and_plain_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("line");

        QTest::newRow("plain") << QByteArray("Unknown OSC command part: bogus")
                               << QByteArray("Unknown OSC command part: bogus");
        QTest::newRow("control bytes") << QByteArray("a\x1b[2Jb\nc\r\x7f", 10) << QByteArray("a?[2Jb?c??");
        // Replacement goes by byte, not by character: the two-byte letter gives two marks and the
        // three-byte character gives three.
        QTest::newRow("not ASCII") << QByteArray("caf\xc3\xa9 \xe2\x80\xae") << QByteArray("caf?? ???");
        QTest::newRow("zero byte") << QByteArray("a\0b", 3) << QByteArray("a?b");
        const QByteArray limit(OscLogLimiter::kMaxLineBytes, 'x');
        QTest::newRow("at the limit") << limit << limit;
        // The cut keeps kMaxLineBytes bytes and then appends the full size, so the result is
        // longer than the limit.
        QTest::newRow("long") << QByteArray(65000, 'y')
                              << QByteArray(OscLogLimiter::kMaxLineBytes, 'y') + "... (65000 bytes)";
    }

    void lines_are_short_and_plain()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, line);
        QCOMPARE(QByteArray::fromStdString(OscLogLimiter::Shortened(text.toStdString())), line);
    }
};

QTEST_GUILESS_MAIN(TestOscLogLimiter)
#include "tst_osc_log_limiter.moc"
