// Ticks to seconds through a tempo map and tempo-scale ranges: each stretch
// between two changes plays at the tempo point in force at its start.
#include "kivo_player_core/show_data.h"
#include "kivo_player_core/song_timing.h"

#include <QtTest>

#include <vector>

using kivo::player::SongData;
using kivo::player::SongTiming;
using kivo::player::TempoPoint;
using kivo::player::TempoScaleRange;

Q_DECLARE_METATYPE(std::vector<TempoPoint>)
Q_DECLARE_METATYPE(std::vector<TempoScaleRange>)

class TestSongTiming : public QObject
{
    Q_OBJECT

private slots:
    void seconds_follow_the_tempo_in_force_data()
    {
        QTest::addColumn<std::vector<TempoPoint>>("tempos");
        QTest::addColumn<std::vector<TempoScaleRange>>("scales");
        QTest::addColumn<uint>("tick");
        QTest::addColumn<double>("seconds");
        // Where the recording stands: the tempo points alone, with the scale ranges left out. Rows
        // without ranges therefore expect the same value in both columns.
        QTest::addColumn<double>("audioSeconds");
        using Tempos = std::vector<TempoPoint>;
        using Scales = std::vector<TempoScaleRange>;
        // A quarter is 480 ticks: half a second at 120 BPM.
        QTest::newRow("before the first point, its tempo")
            << Tempos{{960, 60}} << Scales{} << 1440u << 3.0 << 3.0;
        // 0 to 960 is two quarters at 120, 1.0 s, and 960 to 1920 two at 240, 0.5 s. Taking the 60
        // listed first would give 3.0.
        QTest::newRow("one tick twice, the later listed")
            << Tempos{{0, 120}, {960, 60}, {960, 240}} << Scales{} << 1920u << 1.5 << 1.5;
        // Tick order counts, not list order: 1.0 s at 120, then 2.0 s at 60.
        QTest::newRow("listed out of order") << Tempos{{960, 60}, {0, 120}} << Scales{} << 1920u << 3.0 << 3.0;
        // The range doubles 120 to 240 between 480 and 1440, so 1920 is reached at 0.5 + 0.5 + 0.5
        // s, and 480 more ticks at 60 add 1.0. Unscaled, 1920 falls at 2.0 s, which makes 3.0.
        QTest::newRow("a range between two points")
            << Tempos{{0, 120}, {1920, 60}} << Scales{{480, 1440, 2.0}} << 2400u << 2.5 << 3.0;
        // The scale applies to the borrowed tempo too: 480 ticks at 120 take 0.5 s, the next 480
        // at 60 take 1.0.
        QTest::newRow("a range before the first point")
            << Tempos{{960, 60}} << Scales{{0, 480, 2.0}} << 960u << 1.5 << 2.0;
        // The factor stays while the tempo under it changes: 0.5 + 0.25 + 0.5 + 0.25 s, against
        // 0.5 + 0.5 + 1.0 + 0.5 unscaled.
        QTest::newRow("a range over a point")
            << Tempos{{0, 120}, {960, 60}, {1440, 120}} << Scales{{480, 1920, 2.0}} << 1920u << 1.5 << 2.5;
    }

    void seconds_follow_the_tempo_in_force()
    {
        QFETCH(std::vector<TempoPoint>, tempos);
        QFETCH(std::vector<TempoScaleRange>, scales);
        QFETCH(uint, tick);
        QFETCH(double, seconds);
        QFETCH(double, audioSeconds);
        SongData song;
        song.length = 4800;
        song.tempoMap = tempos;
        const SongTiming timing(song, 1.0, scales, {});
        QCOMPARE(timing.SecondsAt(tick), seconds);
        QCOMPARE(timing.AudioSecondsAt(tick), audioSeconds);
        // The way back starts from the scaled seconds, not the audio's.
        QCOMPARE(timing.TickAt(seconds), tick);
    }

    // A long song's grid is held once when no click range changes it, and
    // the click-edited one holds the ranges' clicks where there are some.
    void the_beat_grid_is_held_once_without_click_ranges()
    {
        SongData song;
        song.length = 20 * 1920;
        song.tempoMap = {{0, 120}};
        // The 12 * 1920 ticks left after bar eight hold 16 bars of 3/4, 1440 ticks each.
        song.meterMap = {{0, 4, 4}, {8 * 1920, 3, 4}};
        const SongTiming plain(song, 1.0, {}, {});
        // Compares addresses, so two equal copies would fail.
        QCOMPARE(&plain.Beats(true), &plain.Beats(false));
        QCOMPARE(plain.Beats().size(), std::size_t(8 * 4 + 16 * 3));
        QCOMPARE(plain.BarTicks().size(), std::size_t(8 + 16));
        // 80 beats in a vector grown by doubling could sit in room for 128; the bound of 96 rules
        // that out.
        QVERIFY(plain.Beats().capacity() < plain.Beats().size() + 16);

        const SongTiming clicked(song, 1.0, {}, {{0, 1920, 8}});
        QCOMPARE(clicked.Beats(false).size(), std::size_t(8 * 4 + 16 * 3));
        // Eight clicks replace the first bar's four beats, 84 in all, while the plain grid and the
        // bar ticks keep their counts.
        QCOMPARE(clicked.Beats(true).size(), std::size_t(8 + 7 * 4 + 16 * 3));
        QCOMPARE(clicked.BarTicks().size(), std::size_t(8 + 16));
    }
};

QTEST_MAIN(TestSongTiming)
#include "tst_song_timing.moc"
