/*
 * Checks the ruler's layout arithmetic without a window: which lines and labels stay when they
 * crowd, where a song's bar, beat and end lines fall, where the audio regions lie and how wide
 * labels are. Inputs and results are turned into short texts or integer lists, so a table row
 * shows its case beside the expected outcome. Qt Test runs a slot once for each row its _data
 * partner adds, and the slot fetches the columns by name. The helpers at the top only translate
 * between that notation and the real types.
 */
#include "bars_beats_event_sequence.h"
#include "ruler_label_widths.h"
#include "ruler_layout.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

#include <vector>

using namespace kivo::qt;
using namespace kivo::qt::ruler;

namespace {

// A bar needs more than this many pixels after the last shown bar's label. After "b0+24" a bar at
// 45 leaves 21 and stays; one at 44 leaves exactly 20 and goes.
constexpr int kLabelGap = 20;
// Expected positions are the full tick count divided by this and cut to whole pixels, so lost
// fractions do not add up: a beat of 480 ticks is 19.2 pixels, and the fifth beat step, tick 2400,
// lands on 96, not on 5 * 19 = 95.
constexpr double kTicksPerPixel = 25.0;

// "b0+24" is a bar line at x 0, 24 wide; "t30+10" a beat line; "p0+24" the
// pick-up's line (the bar line of the beats before the first bar); lines
// are separated by blanks.
std::vector<LineGeometry> Lines(const QString& text)
{
    std::vector<LineGeometry> lines;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        // A word must hold a number, a plus and a width, since at(1) below has no fallback.
        // "b40+24" becomes a bar from 40 to 64; a letter other than b or p makes a beat.
        const QStringList parts = word.mid(1).split('+');
        const int x = parts.at(0).toInt();
        const bool pickup = word.at(0) == 'p';
        // A pick-up is flagged both as a bar and as a pick-up. Nothing marks the end line; a row
        // gives it by position, as its last word.
        lines.push_back({word.at(0) == 'b' || pickup, x, x + parts.at(1).toInt(), pickup});
    }
    return lines;
}

// Per line: 1 or 0 for the line's visibility, then S (label shown),
// H (hidden) or U (left as it was).
QString Describe(const std::vector<LineDecision>& decisions)
{
    QStringList words;
    for (const LineDecision& d : decisions) {
        const char label = d.label == Label::Shown ? 'S' : d.label == Label::Hidden ? 'H' : 'U';
        words << QString("%1%2").arg(d.visible ? '1' : '0').arg(label);
    }
    return words.join(' ');
}

struct Record
{
    // The bar is text because beats before bar 1 have an empty bar name, as in {0, "", 3}.
    std::uint32_t tick;
    const char* bar;
    std::uint32_t beat;
};

BarsBeatsEventSequence Sequence(const std::vector<Record>& records)
{
    std::vector<TL::BarsBeats> list;
    for (const Record& r : records)
        list.emplace_back(r.tick, r.bar, r.beat);
    return BarsBeatsEventSequence(TL::TimelineSequence<TL::BarsBeats>(std::move(list)));
}

QString Describe(const std::vector<LineSpec>& lines)
{
    QStringList words;
    // The end and pick-up flags are tested before isBar, so a line that is also flagged as a bar
    // still prints as its special kind.
    for (const LineSpec& line : lines)
        words << QString("%1%2@%3").arg(line.isEndBar ? "end" : line.isPickup ? "pickup" : line.isBar ? "bar" : "beat")
                                  .arg(QString::fromStdString(line.label))
                                  .arg(line.basePosition);
    return words.join(' ');
}

} // namespace

class TestRulerLayout : public QObject
{
    Q_OBJECT

private slots:
    void collisions_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("scaleAtLeastOne");
        QTest::addColumn<QString>("decisions");

        // Bar labels 20 wide make line items 24 wide; bars keep 20 pixels apart.
        QTest::newRow("bars 40 apart: the second is hidden") << "b0+24 b40+24 b400+4" << true << "1S 0U 1S";
        QTest::newRow("bars 45 apart: both shown") << "b0+24 b45+24 b400+4" << true << "1S 1S 1S";
        QTest::newRow("a gap of exactly 20 collides") << "b0+24 b44+24 b400+4" << true << "1S 0U 1S";
        // The gap is taken from the last bar still shown: 50 - 24 = 26 passes, although the hidden
        // bar's label would have run to 64.
        QTest::newRow("a hidden bar is skipped, the next measured from the shown one")
            << "b0+24 b40+24 b50+24 b400+4" << true << "1S 0U 1S 1S";
        // the hidden bar keeps the label flag its showing wrote
        QTest::newRow("end line wins over a bar") << "b0+24 b100+24 b110+4" << true << "1S 0S 1S";
        // The beat's label ends at 60, right on the end line, and touching already counts as
        // reaching. At this scale the beat keeps its line and loses its label; zoomed out, in the
        // next row, the line goes too.
        QTest::newRow("end line wins over a beat") << "b0+24 t50+10 b60+4" << true << "1S 1H 1S";
        QTest::newRow("end line wins over a beat, zoomed out") << "b0+24 t50+10 b60+4" << false << "1S 0H 1S";
        QTest::newRow("end line alone") << "b0+4" << true << "1S";
        // A beat collides only where the label before it reaches its line.
        QTest::newRow("beats just clear of the labels before them") << "b0+24 t25+10 t36+10 b100+24 b400+4"
                                                                     << true << "1S 1S 1S 1S 1S";
        // The first beat's label ends at 25 + 10 = 35, on the second beat's line. With that line
        // at 36, as in the row above, both labels stay.
        QTest::newRow("one beat reached hides its bar's beat labels")
            << "b0+24 t25+10 t35+10 b100+24 b400+4" << true << "1S 1H 1H 1S 1S";
        QTest::newRow("zoomed out, only the colliding beat goes")
            << "b0+24 t25+10 t35+10 b100+24 b400+4" << false << "1S 1H 0H 1S 1S";
        QTest::newRow("a bar's label reaching its first beat") << "b0+24 t24+10 t40+10 b100+24 b400+4" << true
                                                               << "1S 1H 1H 1S 1S";
        // The bar line after a beat wins; the hidden beat counts for the new bar's group.
        QTest::newRow("bar after a beat wins") << "b0+24 t30+10 b35+24 t70+10 b200+4" << true
                                               << "1S 1H 1S 1H 1S";
        QTest::newRow("beat after a bar does not win") << "b0+24 t20+10 b100+24 b400+4" << true
                                                       << "1S 1H 1S 1S";
        QTest::newRow("next bar's beats are not touched")
            << "b0+24 t20+10 b100+24 t130+10 b400+4" << true << "1S 1H 1S 1S 1S";
        // The pick-up's line stands for its first beat: bar 1 wins over it,
        // and its label going leaves bar 1's beats alone.
        QTest::newRow("bar 1 wins over the pick-up's label") << "p0+24 t9+10 b19+10 t39+10 b400+4" << true
                                                             << "1H 1H 1S 1S 1S";
        QTest::newRow("bar 1 wins over the pick-up, zoomed out") << "p0+24 t9+10 b19+10 t39+10 b400+4" << false
                                                                 << "0H 0H 1S 1S 1S";
        // Only 30 - 24 = 6 pixels lie between the pick-up's label and bar 1, which would hide an
        // ordinary second bar. Here it is enough that the label does not reach the line.
        QTest::newRow("the pick-up keeps no bars' gap") << "p0+24 b30+10 b400+4" << true << "1S 1S 1S";
        QTest::newRow("a pick-up clear of bar 1") << "p0+24 t38+10 b77+10 b400+4" << true << "1S 1S 1S 1S";
    }

    void collisions()
    {
        QFETCH(QString, lines);
        QFETCH(bool, scaleAtLeastOne);
        QFETCH(QString, decisions);
        QCOMPARE(Describe(ResolveCollisions(Lines(lines), kLabelGap, scaleAtLeastOne)), decisions);
    }

    void no_lines()
    {
        QVERIFY(ResolveCollisions({}, kLabelGap, true).empty());
    }

    void plan_lines_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<uint>("songLength");
        QTest::addColumn<QString>("lines");

        QTest::newRow("two bars of four") << "two bars" << 3840u
                                          << "bar1@0 beat2@19 beat3@38 beat4@57 bar2@76 beat2@96 end@153";
        // A line whose tick equals the song's length gives way to the end line: bar 2 at tick 1920
        // is dropped and the end stands at 76.
        QTest::newRow("a bar at the song's end is not drawn") << "two bars" << 1920u
                                                              << "bar1@0 beat2@19 beat3@38 beat4@57 end@76";
        QTest::newRow("a beat at the song's end is not drawn") << "two bars" << 2400u
                                                               << "bar1@0 beat2@19 beat3@38 beat4@57 bar2@76 end@96";
        QTest::newRow("pickup beats: an Unk bar at 0, beats from the second on")
            << "pickup" << 5000u << "pickupUnk@0 beat4@19 bar1@38 beat2@57 end@200";
        QTest::newRow("no bars: the end line only") << "none" << 1000u << "end@40";
        QTest::newRow("no sequence yet") << "null" << 1000u << "end@40";
    }

    void plan_lines()
    {
        QFETCH(QString, song);
        QFETCH(uint, songLength);
        QFETCH(QString, lines);

        const BarsBeatsEventSequence twoBars = Sequence(
            {{0, "1", 1}, {480, "1", 2}, {960, "1", 3}, {1440, "1", 4}, {1920, "2", 1}, {2400, "2", 2}});
        const BarsBeatsEventSequence pickup = Sequence({{0, "", 3}, {480, "", 4}, {960, "1", 1}, {1440, "1", 2}});
        const BarsBeatsEventSequence none = Sequence({});
        // The songs are locals of this slot, so the pointer stays valid through PlanLines. Null
        // must plan the same as an empty sequence: just the end line, at 1000 / 25 = 40.
        const BarsBeatsEventSequence* bars = song == "two bars" ? &twoBars
                                           : song == "pickup"   ? &pickup
                                           : song == "none"     ? &none
                                                                : nullptr;
        QCOMPARE(Describe(PlanLines(bars, songLength, kTicksPerPixel)), lines);
    }

    void audio_regions_data()
    {
        QTest::addColumn<uint>("songLength");
        QTest::addColumn<uint>("audioEnd");
        QTest::addColumn<uint>("startTick");
        QTest::addColumn<bool>("fadeEnabled");
        QTest::addColumn<QList<int>>("regions"); // fade width, pos; out width, pos; in width, pos

        QTest::newRow("audio ends 1000 ticks early") << 10000u << 9000u << 0u << true
                                                     << QList<int>{0, 0, 40, 360, 0, 0};
        QTest::newRow("audio ends 1000 ticks early, no fades") << 10000u << 9000u << 0u << false
                                                               << QList<int>{0, 0, 40, 360, 0, 0};
        QTest::newRow("audio runs 1000 ticks on") << 10000u << 11000u << 0u << true
                                                  << QList<int>{40, 400, 0, 0, 0, 0};
        // With fades, the overrun is a fade 40 wide from 400, as in the row above. Without them it
        // turns up in the out region as 400 - 440 = -40, a negative width that stands for nothing
        // to draw.
        QTest::newRow("audio runs on, no fades: nothing drawn") << 10000u << 11000u << 0u << false
                                                                << QList<int>{0, 0, -40, 440, 0, 0};
        QTest::newRow("audio ends with the song") << 10000u << 10000u << 0u << true
                                                  << QList<int>{0, 400, 0, 0, 0, 0};
        QTest::newRow("in region up to the start tick") << 10000u << 10000u << 2500u << false
                                                        << QList<int>{0, 0, 0, 400, 100, 0};
        // 10012 ticks give 400.48 pixels and 2524 give 100.96, which must be cut to 400 and 100,
        // not rounded. The 12 ticks after the audio are less than a pixel, so the out region has
        // width 0.
        QTest::newRow("positions truncate") << 10012u << 10000u << 2524u << false
                                            << QList<int>{0, 0, 0, 400, 100, 0};
    }

    void audio_regions()
    {
        QFETCH(uint, songLength);
        QFETCH(uint, audioEnd);
        QFETCH(uint, startTick);
        QFETCH(bool, fadeEnabled);
        QFETCH(QList<int>, regions);

        const AudioRegions r = PlanAudioRegions(songLength, audioEnd, startTick, fadeEnabled, kTicksPerPixel);
        // The extra parentheses keep the list's commas from splitting the macro's arguments. The
        // order must match the regions column.
        QCOMPARE((QList<int>{r.fadeWidth, r.fadePosition, r.outWidth, r.outPosition, r.inWidth, r.inPosition}),
                 regions);
    }

    // Bar numbers are summed from their digits, other labels measured: each
    // the width the font gives the whole text, in a plain and a kerned font.
    void label_widths_data()
    {
        QTest::addColumn<bool>("kerned");
        QTest::newRow("plain") << false;
        QTest::newRow("kerned, wide spacing") << true;
    }

    void label_widths()
    {
        QFETCH(bool, kerned);
        QFont font = QGuiApplication::font();
        font.setPixelSize(10);
        font.setKerning(kerned);
        if (kerned)
            font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        RulerLabelWidths widths(font);
        // Built after the last change to the font, since font metrics do not follow later changes
        // to the QFont they were made from.
        const QFontMetricsF metrics(font);
        QStringList labels{QString(), QStringLiteral("1"), QStringLiteral("12a"), QStringLiteral("A1"),
                           QStringLiteral("70000"), QStringLiteral("1/4"), QStringLiteral("0")};
        for (int bar = 1; bar <= 70000; bar += 997)
            labels << QString::number(bar);
        for (const QString& label : labels) {
            // twice: the second answer comes from what the first kept
            QCOMPARE(widths.Of(label), metrics.horizontalAdvance(label));
            QCOMPARE(widths.Of(label), metrics.horizontalAdvance(label));
        }
    }
};

// label_widths needs the application font and font metrics, so a GUI application must be running,
// not just a core one.
QTEST_MAIN(TestRulerLayout)
#include "tst_ruler_layout.moc"
