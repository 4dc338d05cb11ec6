/*
 * Builds bar and beat sequences from short literal record lists and checks what
 * BarsBeatsEventSequence makes of them: tick lookups, the grouping of records into bars, and the
 * handling of repeats and clashes. Cases build their input through Sequence(), directly or by way
 * of TwoBars(), and share no state, so their order does not matter. Two of the lookups are table
 * driven, with the rows coming from the _data method of the same name.
 */
#include "bars_beats_event_sequence.h"

#include <QTest>

#include <sstream>
#include <stdexcept>
#include <vector>

using kivo::qt::BarsBeatsEventSequence;

namespace {

struct Record
{
    std::uint32_t tick;
    // Text and not a number, since labels such as "1b" occur below.
    const char* bar;
    std::uint32_t beat;
};

// Passes the records on in the order given, without sorting or checking them, so a case can hand
// in a bar line that goes back to an earlier tick.
TL::TimelineSequence<TL::BarsBeats> Sequence(const std::vector<Record>& records)
{
    std::vector<TL::BarsBeats> list;
    for (const Record& r : records)
        list.emplace_back(r.tick, r.bar, r.beat);
    return TL::TimelineSequence<TL::BarsBeats>(std::move(list));
}

// Bar 1 at 0 with beats at 480, 960, 1440; bar 2 at 1920.
TL::TimelineSequence<TL::BarsBeats> TwoBars()
{
    return Sequence({{0, "1", 1}, {480, "1", 2}, {960, "1", 3}, {1440, "1", 4}, {1920, "2", 1}});
}

// Gathers the names into one list so that a single comparison covers their number, order and
// spelling.
QStringList BeatNames(const BarsBeatsEventSequence::BarEntry& bar)
{
    QStringList names;
    for (std::size_t i = 0; i < bar.BeatCount(); ++i)
        names << QString::fromStdString(bar.BeatName(i));
    return names;
}

} // namespace

class TestBarsBeatsEventSequence : public QObject
{
    Q_OBJECT

private slots:
    void nearest_tick_data()
    {
        // A row value must have exactly the type of its column, hence the u suffixes below.
        QTest::addColumn<uint>("tick");
        QTest::addColumn<uint>("nearest");
        QTest::newRow("on a bar line") << 0u << 0u;
        // 700 is 220 past 480 but 260 short of 960.
        QTest::newRow("closer to the earlier beat") << 700u << 480u;
        // 720 is 240 away from both 480 and 960.
        QTest::newRow("tie goes to the earlier tick") << 720u << 480u;
        // 721 is 241 past 480 and 239 short of 960, so one tick is enough to change the answer.
        QTest::newRow("just past the middle") << 721u << 960u;
        QTest::newRow("on a beat") << 1440u << 1440u;
        QTest::newRow("past the last record") << 5000u << 1920u;
    }
    void nearest_tick()
    {
        QFETCH(uint, tick);
        QFETCH(uint, nearest);
        const BarsBeatsEventSequence sequence(TwoBars());
        QCOMPARE(sequence.NearestTick(tick), nearest);
    }

    // A tick ahead of all records gives the first record's tick, here 960, and not 0.
    void nearest_tick_before_the_first_record()
    {
        const BarsBeatsEventSequence sequence(Sequence({{960, "1", 1}, {1440, "1", 2}}));
        QCOMPARE(sequence.NearestTick(100), 960u);
    }

    void index_searches_data()
    {
        QTest::addColumn<uint>("tick");
        QTest::addColumn<qulonglong>("atOrBefore");
        QTest::addColumn<qulonglong>("atOrAfter");
        // Records at 0, 480, 960, 1440, 1920 (indexes 0 to 4).
        QTest::newRow("first record") << 0u << 0ull << 0ull;
        // 500 lies between index 1 (tick 480) and index 2 (tick 960).
        QTest::newRow("between records") << 500u << 1ull << 2ull;
        QTest::newRow("exactly on a record") << 960u << 2ull << 2ull;
        // From the last record's tick onward the at-or-before search gives 5, the record count,
        // and not index 4. A caller must compare the result with the size before indexing with it.
        QTest::newRow("on the last record") << 1920u << 5ull << 4ull;
        QTest::newRow("past the last record") << 3000u << 5ull << 5ull;
    }
    void index_searches()
    {
        QFETCH(uint, tick);
        QFETCH(qulonglong, atOrBefore);
        QFETCH(qulonglong, atOrAfter);
        const BarsBeatsEventSequence sequence(TwoBars());
        QCOMPARE(sequence.IndexAtOrBefore(tick), atOrBefore);
        QCOMPARE(sequence.IndexAtOrAfter(tick), atOrAfter);
    }

    // Lookups on no records give 0 and do not throw. As 0 is also a valid tick and index, only the
    // size tells the two apart.
    void empty_sequence()
    {
        const BarsBeatsEventSequence sequence(Sequence({}));
        QCOMPARE(sequence.NearestTick(1234), 0u);
        QCOMPARE(sequence.IndexAtOrBefore(10), 0ull);
        QCOMPARE(sequence.IndexAtOrAfter(10), 0ull);
        QCOMPARE(sequence.BarCount(), std::size_t(0));
        QCOMPARE(sequence.Size(), std::size_t(0));
    }

    void bars_in_song_order_with_their_beats()
    {
        const BarsBeatsEventSequence sequence(TwoBars());
        QCOMPARE(sequence.BarCount(), std::size_t(2));
        const auto first = sequence.BarAt(0);
        QCOMPARE(first.Tick(), 0);
        QCOMPARE(first.BarNumber(), std::string("1"));
        QCOMPARE(first.BarIndex(), 0);
        QCOMPARE(BeatNames(first), QStringList({"1", "2", "3", "4"}));
        QCOMPARE(first.BeatTick("3"), 960);
        const auto second = sequence.BarAt(1);
        QCOMPARE(second.Tick(), 1920);
        QCOMPARE(second.BarIndex(), 1);
        QCOMPARE(BeatNames(second), QStringList({"1"}));
        QCOMPARE(sequence.TickOfBar("2"), 1920);
        // Bar 1 has beats 1 to 4, so an unknown beat name throws and gives no default tick.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, first.BeatTick("5"));
    }

    // The leading records start at beat 3 with no beat 1, so they are gathered into a bar of their
    // own, named "Unk" whatever label they carry.
    void pickup_beats_before_the_first_bar()
    {
        const BarsBeatsEventSequence sequence(
            Sequence({{0, "0", 3}, {480, "0", 4}, {960, "1", 1}, {1440, "1", 2}}));
        QCOMPARE(sequence.BarCount(), std::size_t(2));
        const auto pickup = sequence.BarAt(0);
        QCOMPARE(pickup.BarNumber(), std::string("Unk"));
        QCOMPARE(pickup.Tick(), 0);
        QCOMPARE(pickup.BarIndex(), 0);
        QCOMPARE(BeatNames(pickup), QStringList({"3", "4"}));
        QCOMPARE(pickup.BeatTick("4"), 480);
        const auto bar = sequence.BarAt(1);
        QCOMPARE(bar.BarNumber(), std::string("1"));
        // The pickup bar and the first real bar both have bar index 0, so with a pickup BarIndex()
        // is not the position to pass to BarAt().
        QCOMPARE(bar.BarIndex(), 0);
        QCOMPARE(bar.Tick(), 960);
    }

    void duplicate_bar_tick_is_refused()
    {
        // Made outside the try block, so that only the BarsBeatsEventSequence constructor can
        // satisfy the catch.
        const auto records = Sequence({{0, "1", 1}, {480, "1", 2}, {960, "2", 1}, {960, "3", 1}});
        try {
            BarsBeatsEventSequence sequence(records);
            QFAIL("construction should have thrown");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("barBeat with duplicate tick index."));
        }
    }

    void repeated_label_keeps_first_position_and_later_tick()
    {
        // A repeat written out: bar "5" comes twice.
        const BarsBeatsEventSequence sequence(
            Sequence({{0, "4", 1}, {1920, "5", 1}, {3840, "6", 1}, {5760, "5", 1}}));
        QCOMPARE(sequence.BarCount(), std::size_t(4));
        // The two lookups by label answer for different occurrences: the tick is that of the last
        // "5" (5760), the position that of the first (1).
        QCOMPARE(sequence.TickOfBar("5"), 5760);
        QCOMPARE(sequence.BarNumberPosition("5"), std::size_t(1));
        QCOMPARE(sequence.BarNumberPosition("6"), std::size_t(2));
        QCOMPARE(sequence.BarAt(3).BarIndex(), 3);
    }

    void repeated_beat_name_keeps_the_later_tick()
    {
        const BarsBeatsEventSequence sequence(Sequence({{0, "1", 1}, {480, "1", 2}, {960, "1", 2}}));
        const auto bar = sequence.BarAt(0);
        // Both records named "2" stay in the beat list; only the lookup by name settles on one,
        // the later.
        QCOMPARE(BeatNames(bar), QStringList({"1", "2", "2"}));
        QCOMPARE(bar.BeatTick("2"), 960);
    }

    // The third bar line returns to tick 0, already held by bar "1", with bar "2" in between. It
    // takes over position 0 and brings its own beats, but its bar index is 2, as the replaced bar
    // line still counts.
    void bar_line_at_an_earlier_bars_tick_replaces_it_in_place()
    {
        const BarsBeatsEventSequence sequence(
            Sequence({{0, "1", 1}, {1920, "2", 1}, {0, "1b", 1}, {480, "1b", 2}}));
        QCOMPARE(sequence.BarCount(), std::size_t(2));
        const auto replaced = sequence.BarAt(0);
        QCOMPARE(replaced.BarNumber(), std::string("1b"));
        QCOMPARE(replaced.BarIndex(), 2);
        QCOMPARE(BeatNames(replaced), QStringList({"1", "2"}));
    }

    void sequence_interface()
    {
        const BarsBeatsEventSequence sequence(Sequence({{0, "1", 1}, {480, "1", 2}, {960, "1", 3}}));
        std::ostringstream binary;
        sequence.WriteBinary(binary);
        // Three records take 48 bytes, 16 each, after 5 bytes that do not depend on them in this
        // sum.
        QCOMPARE(binary.str().size(), std::size_t(1 + 4 + 48));
        QCOMPARE(static_cast<unsigned char>(binary.str()[0]), TL::BarsBeats::evt_code);

        std::ostringstream text;
        sequence.Print(text);
        QVERIFY2(text.str().find("Sequence(code=0x10, event count = 3)") != std::string::npos, text.str().c_str());
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBarsBeatsEventSequence)
#include "tst_bars_beats_event_sequence.moc"
