/*
 * Checks ClampDraggedRegion, which fits a dragged range of ticks into a song, using one table of
 * cases and one test body. Two flags tell which edge is dragged; with both off the region moves
 * whole and keeps its length if the song has room for it. In each expected result the start is not
 * past the end.
 */
#include "dragged_region_clamp.h"

#include <QTest>

#include <climits>

using kivo::qt::ClampDraggedRegion;

class TestDraggedRegionClamp : public QObject
{
    Q_OBJECT

private slots:
    void clamps_into_the_song_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("adjustLeft");
        QTest::addColumn<bool>("adjustRight");
        QTest::addColumn<uint>("songStart");
        // An end position counted from tick 0, not from songStart: with start 2000 and length
        // 100000 the limit is 100000, not 102000.
        QTest::addColumn<uint>("songLength");
        QTest::addColumn<uint>("newStart");
        QTest::addColumn<uint>("newEnd");

        // moved whole
        QTest::newRow("move inside the song") << 1000 << 5800 << false << false << 0u << 100000u << 1000u << 5800u;
        // The region is 4800 long, so a start raised to 2000 takes the end to 6800.
        QTest::newRow("move before the song start keeps the length")
            << 500 << 5300 << false << false << 2000u << 100000u << 2000u << 6800u;
        // The end is 2800 too far, so both edges move back by 2800.
        QTest::newRow("move past the song length keeps the length")
            << 98000 << 102800 << false << false << 2000u << 100000u << 95200u << 100000u;
        QTest::newRow("move to a negative start") << -3000 << 1800 << false << false << 0u << 100000u << 0u << 4800u;
        QTest::newRow("region longer than the song fills the song")
            << -10 << 200010 << false << false << 2000u << 100000u << 2000u << 100000u;
        // The negative length of -1000 counts as zero.
        QTest::newRow("reversed region collapses at its start")
            << 6000 << 5000 << false << false << 0u << 100000u << 6000u << 6000u;
        // INT_MAX - INT_MIN does not fit in an int, so the length needs a wider type.
        QTest::newRow("extreme ticks do not overflow")
            << INT_MIN << INT_MAX << false << false << 0u << 100000u << 0u << 100000u;

        // left edge alone
        QTest::newRow("left edge inside") << 3000 << 9000 << true << false << 0u << 100000u << 3000u << 9000u;
        QTest::newRow("left edge before the song start")
            << -500 << 5000 << true << false << 100u << 100000u << 100u << 5000u;
        // The dragged edge stops at the fixed one; the two do not swap.
        QTest::newRow("left edge past the right edge") << 7000 << 5000 << true << false << 0u << 100000u << 5000u
                                                       << 5000u;
        // The edge that is not dragged is limited as well.
        QTest::newRow("left edge with the end past the song")
            << 3000 << 120000 << true << false << 0u << 100000u << 3000u << 100000u;

        // right edge alone
        QTest::newRow("right edge inside") << 3000 << 9000 << false << true << 0u << 100000u << 3000u << 9000u;
        QTest::newRow("right edge past the song length")
            << 3000 << 120000 << false << true << 0u << 100000u << 3000u << 100000u;
        QTest::newRow("right edge before the left edge")
            << 3000 << 1000 << false << true << 0u << 100000u << 3000u << 3000u;
        // Read as unsigned, -20 would be huge and end up at 100000 instead of 3000.
        QTest::newRow("right edge at a negative tick") << 3000 << -20 << false << true << 0u << 100000u << 3000u
                                                       << 3000u;

        // a song without length
        QTest::newRow("song ending before it starts")
            << 10 << 900 << false << false << 500u << 400u << 500u << 500u;
    }

    void clamps_into_the_song()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, adjustLeft);
        QFETCH(bool, adjustRight);
        QFETCH(uint, songStart);
        QFETCH(uint, songLength);
        QFETCH(uint, newStart);
        QFETCH(uint, newEnd);

        const auto region = ClampDraggedRegion(start, end, adjustLeft, adjustRight, songStart, songLength);
        // QCOMPARE wants the same type on both sides, hence the conversion.
        QCOMPARE(uint(region.start), newStart);
        QCOMPARE(uint(region.end), newEnd);
    }
};

// No application object is created: the function under test needs neither windows nor an event
// loop.
QTEST_APPLESS_MAIN(TestDraggedRegionClamp)
#include "tst_dragged_region_clamp.moc"
