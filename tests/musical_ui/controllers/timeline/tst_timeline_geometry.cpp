/*
 * Checks the timeline's arithmetic through plain function calls, with no window or show. The scale
 * is 25 ticks to one base pixel, and the unit rows fix how each conversion treats fractions.
 * Seeking, following and dragging are tested on that scale, with TwoBars() supplying the beats to
 * snap to, while the label rows work on positions and widths alone. No state is carried from one
 * row to the next.
 */
#include "bars_beats_event_sequence.h"
#include "timeline_drag.h"
#include "timeline_follow.h"
#include "timeline_label_layout.h"
#include "timeline_seek.h"
#include "timeline_units.h"

#include <QTest>

#include <limits>
#include <optional>
#include <vector>

using namespace kivo::qt::timeline;
using kivo::qt::BarsBeatsEventSequence;

Q_DECLARE_METATYPE(std::vector<LabelSpan>)
Q_DECLARE_METATYPE(std::vector<bool>)
Q_DECLARE_METATYPE(std::vector<LabelPlace>)

namespace {

// Bar 1 at 0 with beats at 480, 960, 1440; bar 2 at 1920 with a beat at 2400.
BarsBeatsEventSequence TwoBars()
{
    // Each entry is tick, bar and beat, in rising tick order. The seek and drag rows rely on 2400
    // being the last beat.
    std::vector<TL::BarsBeats> list{{0, "1", 1}, {480, "1", 2}, {960, "1", 3},
                                    {1440, "1", 4}, {1920, "2", 1}, {2400, "2", 2}};
    return BarsBeatsEventSequence(TL::TimelineSequence<TL::BarsBeats>(std::move(list)));
}

} // namespace

class TestTimelineGeometry : public QObject
{
    Q_OBJECT

private slots:
    void tick_to_base_pixel_data()
    {
        QTest::addColumn<double>("tick");
        QTest::addColumn<int>("basePixel");
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("one base pixel") << 25.0 << 1;
        QTest::newRow("just below the next pixel truncates") << 49.0 << 1;
        // 480 / 25 is 19.2 and gives 19; the bar below gives 76.8 and so 76.
        QTest::newRow("a beat at 480 ticks") << 480.0 << 19;
        QTest::newRow("a 4/4 bar") << 1920.0 << 76;
        QTest::newRow("negative truncates toward zero") << -24.0 << 0;
        QTest::newRow("negative whole pixel") << -50.0 << -2;
        QTest::newRow("a long song") << 300.0 * 1920.0 << 23040;
    }
    void tick_to_base_pixel()
    {
        QFETCH(double, tick);
        QFETCH(int, basePixel);
        QCOMPARE(TickToBasePixel(tick), basePixel);
    }

    void base_pixel_to_tick_data()
    {
        QTest::addColumn<double>("basePixel");
        QTest::addColumn<int>("tick");
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("whole pixel") << 40.0 << 1000;
        // 40.99 * 25 is 1024.75, so the fraction is cut after the multiplication; cutting 40.99
        // first would give 1000.
        QTest::newRow("a fraction truncates") << 40.99 << 1024;
        QTest::newRow("a zoomed click position") << 10.0 / 0.15 << 1666;
        QTest::newRow("negative truncates toward zero") << -0.5 << -12;
    }
    void base_pixel_to_tick()
    {
        QFETCH(double, basePixel);
        QFETCH(int, tick);
        QCOMPARE(BasePixelToTick(basePixel), tick);
    }

    void playhead_base_pixel_data()
    {
        QTest::addColumn<int>("tick");
        QTest::addColumn<int>("basePos");
        QTest::newRow("lead of 8 ticks") << 1008 << 40;
        // (1032 - 8) / 25 is 40.96 and stays 40; without the 8 ticks taken off, 1032 would already
        // give 41.
        QTest::newRow("just below the next pixel") << 1032 << 40;
        QTest::newRow("start of the song") << 0 << 0;
        QTest::newRow("one base pixel in") << 33 << 1;
    }
    void playhead_base_pixel()
    {
        QFETCH(int, tick);
        QFETCH(int, basePos);
        QCOMPARE(PlayheadBasePixel(tick), basePos);
    }

    void strip_width_has_room_after_the_end()
    {
        // An empty strip is 200 wide and the song's length adds its base pixels: 1000 / 25 + 200
        // is 240. Unlike in the conversions above the fraction survives, as 1010 gives 240.4.
        QCOMPARE(StripBaseWidth(0), 200.0);
        QCOMPARE(StripBaseWidth(1000), 240.0);
        QCOMPARE(StripBaseWidth(1010), 240.4);
    }

    void follow_data()
    {
        QTest::addColumn<int>("tick");
        QTest::addColumn<int>("viewStartTick");
        QTest::addColumn<int>("viewEndTick");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<int>("scrollTo");
        // Where nothing scrolls, scrollTo is only a filler that follow() does not compare.
        QTest::newRow("inside the view") << 1008 << 0 << 25000 << false << 0;
        QTest::newRow("on the first tick in view") << 5000 << 5000 << 9000 << false << 0;
        QTest::newRow("on the last tick in view") << 9000 << 5000 << 9000 << false << 0;
        QTest::newRow("past the view's end") << 1008 << 0 << 1000 << true << 40;
        // 2500 / 25 is exactly 100. The playhead's 8 ticks are not taken off here, or the result
        // would be 99.
        QTest::newRow("before the view's start") << 2500 << 5000 << 9000 << true << 100;
        QTest::newRow("negative tick truncates toward zero") << -30 << 0 << 1000 << true << -1;
    }
    void follow()
    {
        QFETCH(int, tick);
        QFETCH(int, viewStartTick);
        QFETCH(int, viewEndTick);
        QFETCH(bool, scrolls);
        QFETCH(int, scrollTo);
        const std::optional<int> start = FollowViewStart(tick, viewStartTick, viewEndTick);
        QCOMPARE(start.has_value(), scrolls);
        if (scrolls)
            QCOMPARE(*start, scrollTo);
    }

    void click_seek_data()
    {
        QTest::addColumn<int>("basePixel");
        QTest::addColumn<uint>("songLength");
        QTest::addColumn<uint>("seek");
        QTest::newRow("closer to the earlier beat") << 40 << 4000u << 960u;
        // Pixel 48 is tick 1200, midway between 960 and 1440; pixel 49 is tick 1225 and falls to
        // the later beat.
        QTest::newRow("a tie goes to the earlier beat") << 48 << 4000u << 960u;
        QTest::newRow("just past the middle") << 49 << 4000u << 1440u;
        QTest::newRow("on a bar line") << 76 << 4000u << 1920u;
        QTest::newRow("the start") << 0 << 4000u << 0u;
        // The click at tick 25000 is first held to the song's length of 2000, whose nearest beat
        // is 1920. Without that limit it would be 2400.
        QTest::newRow("beyond the song's end snaps near the end") << 1000 << 2000u << 1920u;
        // Held to 2250, the click is 150 from beat 2400 and 330 from 1920, so the result can lie
        // past the song's end.
        QTest::newRow("song ends between beats") << 1000 << 2250u << 2400u;
        QTest::newRow("left of the start") << -5 << 4000u << 0u;
    }
    void click_seek()
    {
        QFETCH(int, basePixel);
        QFETCH(uint, songLength);
        QFETCH(uint, seek);
        const BarsBeatsEventSequence bars = TwoBars();
        QCOMPARE(ClickSeekTick(basePixel, songLength, &bars), seek);
    }

    void click_seek_without_bars_goes_to_the_start()
    {
        const BarsBeatsEventSequence empty{TL::TimelineSequence<TL::BarsBeats>()};
        // Pixel 40 is tick 1000, but with no beats to snap to the answer is 0 and not the raw
        // tick.
        QCOMPARE(ClickSeekTick(40, 4000, &empty), 0u);
        QCOMPARE(ClickSeekTick(40, 4000, nullptr), 0u);
    }

    // An event of the two bars at 500 (base pixel 20), 1000 long (40 base
    // pixels, ending at base pixel 60), in a song 2600 long.
    void drags_data()
    {
        QTest::addColumn<uint>("eventStart");
        QTest::addColumn<uint>("eventLength");
        QTest::addColumn<int>("baseStart");
        QTest::addColumn<int>("baseEnd");
        QTest::addColumn<bool>("adjustLeft");
        QTest::addColumn<bool>("adjustRight");
        QTest::addColumn<bool>("withBars");
        QTest::addColumn<uint>("start");
        QTest::addColumn<uint>("length");
        // With neither edge flag set the whole event moves and keeps its length. Base pixel 20 is
        // tick 500, nearest to beat 480.
        QTest::newRow("not moved: onto the nearest beat") << 500u << 1000u << 20 << 60 << false << false << true
                                                          << 480u << 1000u;
        QTest::newRow("a tie goes to the earlier beat") << 720u << 0u << 28 << 28 << false << false << true << 480u
                                                        << 0u;
        QTest::newRow("left of the song's start") << 500u << 1000u << -30 << 10 << false << false << true << 0u
                                                  << 1000u;
        QTest::newRow("without bars: by the drag's ticks") << 500u << 1000u << 30 << 70 << false << false << false
                                                           << 750u << 1000u;
        // Base pixel 90 is tick 2250, beyond the event's end at 1500. The left edge stops there,
        // which leaves length 0 instead of wrapping the unsigned length.
        QTest::newRow("left edge without bars, past the right one") << 500u << 1000u << 90 << 60 << true << false
                                                                    << false << 1500u << 0u;
        // Base pixel 101 is tick 2525, closer to the song's end at 2600 than to beat 2400, so the
        // end is a snap point for this edge: 2600 - 500 is 2100. The start stays at 500 although
        // no beat is there.
        QTest::newRow("right edge on the song's end") << 500u << 1000u << 20 << 101 << false << true << true << 500u
                                                      << 2100u;
        // Base pixel 104 is tick 2600, the song's end itself, but a moved point still lands on a
        // beat.
        QTest::newRow("a point at the song's end: its last beat") << 500u << 0u << 104 << 104 << false << false
                                                                  << true << 2400u << 0u;
        // 3000 ticks do not fit into 2600, so nothing snaps: 24 * 25 is 600, where the nearest
        // beat would be 480.
        QTest::newRow("too long for the song: by the drag's ticks") << 500u << 3000u << 24 << 144 << false << false
                                                                    << true << 600u << 3000u;
    }
    void drags()
    {
        QFETCH(uint, eventStart);
        QFETCH(uint, eventLength);
        QFETCH(int, baseStart);
        QFETCH(int, baseEnd);
        QFETCH(bool, adjustLeft);
        QFETCH(bool, adjustRight);
        QFETCH(bool, withBars);
        QFETCH(uint, start);
        QFETCH(uint, length);
        const BarsBeatsEventSequence bars = TwoBars();
        const EventSpan span = DraggedEventSpan({eventStart, eventLength}, baseStart, baseEnd, adjustLeft, adjustRight,
                                                2600, withBars ? &bars : nullptr);
        QCOMPARE(span.start, start);
        QCOMPARE(span.length, length);
    }

    void labels_data()
    {
        // A span is start and width. The result has an entry for each label but the last, which
        // has no next one to be measured against.
        QTest::addColumn<std::vector<LabelSpan>>("row");
        QTest::addColumn<std::vector<bool>>("shown");
        QTest::newRow("none") << std::vector<LabelSpan>{} << std::vector<bool>{};
        QTest::newRow("one keeps its state") << std::vector<LabelSpan>{{0, 50}} << std::vector<bool>{};
        QTest::newRow("9 pixels before the next: hidden")
            << std::vector<LabelSpan>{{0, 50}, {59, 40}} << std::vector<bool>{false};
        // From the end at 50 to the next start at 60 is 10, and the gap has to be larger than
        // that.
        QTest::newRow("exactly 10 pixels: hidden")
            << std::vector<LabelSpan>{{0, 50}, {60, 40}} << std::vector<bool>{false};
        QTest::newRow("11 pixels before the next: shown")
            << std::vector<LabelSpan>{{0, 50}, {61, 40}} << std::vector<bool>{true};
        QTest::newRow("each against its own next")
            << std::vector<LabelSpan>{{0, 20}, {100, 80}, {150, 20}} << std::vector<bool>{true, false};
    }
    void labels()
    {
        QFETCH(std::vector<LabelSpan>, row);
        QFETCH(std::vector<bool>, shown);
        QCOMPARE(LabelsShown(row), shown);
    }

    void stacked_labels_data()
    {
        // A place is lane and visibility, lane 0 being the row itself and lane 1 the one below.
        // Here the last label has an entry too.
        QTest::addColumn<std::vector<LabelSpan>>("row");
        QTest::addColumn<std::vector<LabelPlace>>("places");
        QTest::newRow("none") << std::vector<LabelSpan>{} << std::vector<LabelPlace>{};
        QTest::newRow("apart: all on the row")
            << std::vector<LabelSpan>{{0, 50}, {61, 40}, {200, 20}}
            << std::vector<LabelPlace>{{0, true}, {0, true}, {0, true}};
        QTest::newRow("on one tick: the second below")
            << std::vector<LabelSpan>{{100, 50}, {100, 40}} << std::vector<LabelPlace>{{0, true}, {1, true}};
        QTest::newRow("back on the row once it is clear")
            << std::vector<LabelSpan>{{0, 50}, {20, 80}, {61, 20}}
            << std::vector<LabelPlace>{{0, true}, {1, true}, {0, true}};
        // Neither lane is clear for the third label. It takes lane 0 although lane 1 ends sooner,
        // at 140 against 150, and the first label is hidden.
        QTest::newRow("three on one tick: turns, the first behind the third")
            << std::vector<LabelSpan>{{100, 50}, {100, 40}, {100, 30}}
            << std::vector<LabelPlace>{{0, false}, {1, true}, {0, true}};
        // In lane 0 the first ends at 50 but the third starts at 20; in lane 1 the second ends at
        // 60 but the fourth starts at 30. Both earlier ones hide, and the last in each lane shows.
        QTest::newRow("each lane against its own next")
            << std::vector<LabelSpan>{{0, 50}, {10, 50}, {20, 50}, {30, 50}}
            << std::vector<LabelPlace>{{0, false}, {1, false}, {0, true}, {1, true}};
    }
    void stacked_labels()
    {
        QFETCH(std::vector<LabelSpan>, row);
        QFETCH(std::vector<LabelPlace>, places);
        QCOMPARE(StackLabels(row), places);
    }
};

// These calculations need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestTimelineGeometry)
#include "tst_timeline_geometry.moc"
