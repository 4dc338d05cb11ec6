/*
 * Checks how BarListModel turns a song's beat records into rows, one per bar label, from a given
 * start tick and optionally up to the song's end. Records come either from two players, created
 * once on temporary show folders and shared by the test slots, or from short sequences built by
 * hand. A test takes a sequence, builds a model on its address, then compares rows, roles, lead-in
 * and getTime with expected values. Data slots supply the cases, and the start of a row's name
 * decides which show or sequence the test reads, so renaming a row can change its input.
 */
#include "main_window_fixture.h"

#include "bar_list_model.h"

#include "kivo_player_core/interface.h"

#include <QTest>

#include <memory>

using namespace kivo::qt;

namespace {

using Ticks = QList<quint32>;

// The factory is a local that is gone on return, so the player handed back has to work without it.
std::unique_ptr<Interface> MakePlayer(const fixture::UserFolder& folder)
{
    fixture::QuietPlayerFactory factory;
    return factory.CreatePlayer(folder.ShowFolder(), nullptr);
}

// Takes the records by value and moves them on, so a test can pass a braced list of {tick, bar
// label, beat}.
TL::TimelineSequence<TL::BarsBeats> Sequence(std::vector<TL::BarsBeats> records)
{
    return TL::TimelineSequence<TL::BarsBeats>(std::move(records));
}

// An invalid QVariant turns into an empty string here, so a missing row shows up as a label
// mismatch and not as a crash.
QString Bar(const BarListModel& model, int row)
{
    return model.data(model.index(row), BarListModel::BarRole).toString();
}

// Goes through getBeats because that returns the whole list of a row's beats, while BeatsRole
// gives just the first one as a number.
Ticks Beats(const BarListModel& model, int row)
{
    return model.getBeats(row).value<Ticks>();
}

} // namespace

// Qt Test runs initTestCase first and cleanupTestCase last. A slot with a matching _data slot runs
// once for each row that slot adds.
class TestBarListModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Each show is installed in its folder before a player is created on that folder.
        folder_ = std::make_unique<fixture::UserFolder>();
        folder_->InstallDemoShow();
        player_ = MakePlayer(*folder_);
        variedFolder_ = std::make_unique<fixture::UserFolder>();
        variedFolder_->Install(fixture::FixtureShow::Varied);
        variedPlayer_ = MakePlayer(*variedFolder_);
    }

    void cleanupTestCase()
    {
        // The players are released here while their folders still exist; the folders go later,
        // with the test object.
        player_.reset();
        variedPlayer_.reset();
    }

    void demo_show_bars_data()
    {
        QTest::addColumn<QString>("song");
        // Qt Test checks each streamed value against its column's type, so ticks need the u suffix
        // to count as quint32.
        QTest::addColumn<quint32>("startTick");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("firstBar");
        QTest::addColumn<Ticks>("firstBeats");
        QTest::addColumn<Ticks>("firstTicks");
        // The lead-in is the beat already under way when the start tick falls after it. An empty
        // bar with zeros means that there is none, as when the start tick lies exactly on a beat.
        QTest::addColumn<QString>("leadInBar");
        QTest::addColumn<quint32>("leadInBeat");
        QTest::addColumn<quint32>("leadInTick");
        // Song 1: 4/4 bars "1"-"12" of 1920 ticks, then 3/4 bars "13"-"16"
        // whose click resolution leaves "13" and "14" one beat each. Song 2
        // opens with a one-beat pick-up (bar "0", beat 4) before its start
        // tick 480. Song 3 is in 6/8.
        QTest::newRow("from the first beat") << "1" << 0u << 16 << "1" << Ticks{1, 2, 3, 4}
                                             << Ticks{0, 480, 960, 1440} << "" << 0u << 0u;
        // Bar 3 begins at 2 * 1920 = 3840, so 4320 is its beat 2. Beat 1 is dropped and bars 3 to
        // 16 make 14 rows.
        QTest::newRow("on a beat") << "1" << 4320u << 14 << "3" << Ticks{2, 3, 4} << Ticks{4320, 4800, 5280}
                                   << "" << 0u << 0u;
        // 4500 lies past beat 2, yet that beat is kept as the lead-in, so the rows are the same as
        // for a start at 4320.
        QTest::newRow("between beats 2 and 3") << "1" << 4500u << 14 << "3" << Ticks{2, 3, 4}
                                               << Ticks{4320, 4800, 5280} << "3" << 2u << 4320u;
        // 3600 lies between bar 2's beat 4 at 3360 and bar 3 at 3840. Bar 2 therefore stays as a
        // row with that one beat, and bars 2 to 16 make 15 rows.
        QTest::newRow("between a bar's last beat and the next bar")
            << "1" << 3600u << 15 << "2" << Ticks{4} << Ticks{3360} << "2" << 4u << 3360u;
        // With no beat at or after the start tick, the song's last beat is still listed as the
        // lead-in, so the model is not empty.
        QTest::newRow("past the end") << "1" << 40000u << 1 << "16" << Ticks{3} << Ticks{28320} << "16" << 3u
                                      << 28320u;
        QTest::newRow("song start after a pick-up") << "2" << 480u << 12 << "1" << Ticks{1, 2, 3, 4}
                                                    << Ticks{480, 960, 1440, 1920} << "" << 0u << 0u;
        // The pick-up's beat at tick 0 is the lead-in, and its bar adds one row to the 12 that a
        // start at 480 gives.
        QTest::newRow("inside the pick-up") << "2" << 100u << 13 << "0" << Ticks{4} << Ticks{0} << "0" << 4u
                                            << 0u;
        QTest::newRow("six-eight") << "3" << 0u << 10 << "1" << Ticks{1, 2, 3, 4, 5, 6}
                                   << Ticks{0, 240, 480, 720, 960, 1200} << "" << 0u << 0u;
        // The varied show: song 1 in 6/8 after a pick-up of two eighths (start
        // tick 480), 2 in 5/4, 3 in 7/8, 4 at 120 then 90 from bar 5, 7 three
        // hundred bars of 4/4.
        QTest::newRow("varied: 6/8 from its start tick") << "1" << 480u << 10 << "1" << Ticks{1, 2, 3, 4, 5, 6}
                                                        << Ticks{480, 720, 960, 1200, 1440, 1680} << "" << 0u << 0u;
        // Tick 0 is itself the pick-up's first beat, so there is no lead-in. Bar "0" and ten full
        // bars make 11 rows.
        QTest::newRow("varied: 6/8 from its two-eighth pick-up") << "1" << 0u << 11 << "0" << Ticks{5, 6}
                                                                << Ticks{0, 240} << "" << 0u << 0u;
        QTest::newRow("varied: 5/4") << "2" << 0u << 8 << "1" << Ticks{1, 2, 3, 4, 5}
                                     << Ticks{0, 480, 960, 1440, 1920} << "" << 0u << 0u;
        // Bars last 5 * 480 = 2400 ticks, so bar 2 has beat 4 at 2400 + 1440 = 3840 and beat 5 at
        // 4320, either side of 4000.
        QTest::newRow("varied: 5/4 between beats 4 and 5") << "2" << 4000u << 7 << "2" << Ticks{4, 5}
                                                           << Ticks{3840, 4320} << "2" << 4u << 3840u;
        QTest::newRow("varied: 7/8") << "3" << 0u << 8 << "1" << Ticks{1, 2, 3, 4, 5, 6, 7}
                                     << Ticks{0, 240, 480, 720, 960, 1200, 1440} << "" << 0u << 0u;
        QTest::newRow("varied: where the tempo changes") << "4" << 7680u << 6 << "5" << Ticks{1, 2, 3, 4}
                                                         << Ticks{7680, 8160, 8640, 9120} << "" << 0u << 0u;
        // Bar 250 begins at 249 * 1920 = 478080, and bars 250 to 300 make 51 rows.
        QTest::newRow("varied: bar 250 of the ten-minute song") << "7" << 478080u << 51 << "250"
                                                                << Ticks{1, 2, 3, 4}
                                                                << Ticks{478080, 478560, 479040, 479520} << ""
                                                                << 0u << 0u;
    }

    void demo_show_bars()
    {
        QFETCH(QString, song);
        QFETCH(quint32, startTick);
        QFETCH(int, rows);
        QFETCH(QString, firstBar);
        QFETCH(Ticks, firstBeats);
        QFETCH(Ticks, firstTicks);
        QFETCH(QString, leadInBar);
        QFETCH(quint32, leadInBeat);
        QFETCH(quint32, leadInTick);

        // The row name's prefix picks the player, so a new row for the varied show must start with
        // "varied".
        const bool varied = QByteArray(QTest::currentDataTag()).startsWith("varied");
        // Declared before the model that receives its address, so it outlives the model.
        const auto sequence = (varied ? variedPlayer_ : player_)->GetBarsBeats(song.toStdString());
        const BarListModel model(nullptr, &sequence, startTick);

        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(Bar(model, 0), firstBar);
        QCOMPARE(Beats(model, 0), firstBeats);
        QCOMPARE(model.data(model.index(0), BarListModel::BeatsRole).value<quint32>(), firstBeats.front());
        QCOMPARE(model.data(model.index(0), BarListModel::TimesRole).value<Ticks>(), firstTicks);
        QCOMPARE(QString::fromStdString(model.LeadInBar()), leadInBar);
        QCOMPARE(model.LeadInBeat(), leadInBeat);
        QCOMPARE(model.LeadInTick(), leadInTick);
        // The first beat of the first row is where a tool opened there starts.
        QCOMPARE(model.getTime(firstBar.toStdString(), int(firstBeats.front())).value<quint32>(),
                 firstTicks.front());
        // Nothing before the start tick but the lead-in's bar.
        for (int row = 0; row < model.rowCount(); ++row) {
            // For a start at 4500, for example, the one earlier tick let through is 4320, and only
            // under bar "3".
            const QString bar = Bar(model, row);
            for (quint32 tick : model.data(model.index(row), BarListModel::TimesRole).value<Ticks>())
                QVERIFY2(tick >= startTick || (bar == leadInBar && tick == leadInTick), qPrintable(bar));
        }
        // The last row is the song's last bar.
        QCOMPARE(Bar(model, model.rowCount() - 1), QString::fromStdString(sequence.Records().back().bar_number()));
    }

    void song_end_row_data()
    {
        QTest::addColumn<quint32>("startTick");
        QTest::addColumn<quint32>("songEnd");
        // empty: no row for the end
        QTest::addColumn<QString>("endBar");
        // Song 1's last beat, bar 16's third, is at 28320; the song ends at
        // 28800.
        QTest::newRow("the song's end") << 0u << 28800u << "17";
        QTest::newRow("from a later start") << 4500u << 28800u << "17";
        // The end has to lie after the last beat to get a row; an end equal to 28320 adds none.
        QTest::newRow("end on the last beat") << 0u << 28320u << "";
        QTest::newRow("end before the last beat") << 0u << 20000u << "";
    }

    // Given the song's end, a last row names it as beat 1 of the bar after
    // the last, so a range can cover the last bar.
    void song_end_row()
    {
        QFETCH(quint32, startTick);
        QFETCH(quint32, songEnd);
        QFETCH(QString, endBar);
        const auto sequence = player_->GetBarsBeats("1");
        // Differs from the model below only in having no song end, so it shows what the end row
        // adds.
        const BarListModel plain(nullptr, &sequence, startTick);
        const BarListModel model(nullptr, &sequence, startTick, songEnd);

        QCOMPARE(QString::fromStdString(model.EndBar()), endBar);
        if (endBar.isEmpty()) {
            QCOMPARE(model.rowCount(), plain.rowCount());
            QCOMPARE(Bar(model, model.rowCount() - 1), QStringLiteral("16"));
            return;
        }
        const int last = model.rowCount() - 1;
        // The last index equals the plain model's row count, which means exactly one row was
        // added.
        QCOMPARE(last, plain.rowCount());
        QCOMPARE(Bar(model, last), endBar);
        QCOMPARE(Beats(model, last), (Ticks{1}));
        QCOMPARE(model.data(model.index(last), BarListModel::TimesRole).value<Ticks>(), (Ticks{songEnd}));
        // The end row can be looked up by its label like a bar, so a range can take its closing
        // tick from getTime.
        QCOMPARE(model.getTime(endBar.toStdString(), 1).value<quint32>(), songEnd);
        QCOMPARE(model.EndTick(), songEnd);
        // The rows before it are the song's, as without the end.
        for (int row = 0; row < plain.rowCount(); ++row) {
            QCOMPARE(Bar(model, row), Bar(plain, row));
            QCOMPARE(Beats(model, row), Beats(plain, row));
        }
        // Bar 16's own last beat keeps its tick; the end row does not take its place.
        QCOMPARE(model.getTime("16", 3).value<quint32>(), 28320u);
    }

    void song_end_after_a_label_that_is_not_a_number()
    {
        // The last label, "2A", has no next number to count up to, so the end row is named "End".
        // Bars "1" and "2A" and the end make three rows.
        const auto sequence = Sequence({{0, "1", 1}, {480, "1", 2}, {960, "2A", 1}});
        const BarListModel model(nullptr, &sequence, 0, 1440);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(Bar(model, 2), QStringLiteral("End"));
        QCOMPARE(model.getTime("End", 1).value<quint32>(), 1440u);
        // An empty model has no end either.
        const TL::TimelineSequence<TL::BarsBeats> none;
        QCOMPARE(BarListModel(nullptr, &none, 0, 1440).rowCount(), 0);
    }

    // A known bar gives a valid time for whatever beat is asked: a beat that it does not list
    // falls back to the bar's first tick. An unknown or empty label gives an invalid QVariant.
    void get_time_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("beat");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("tick");
        QTest::newRow("listed beat") << "3" << 2 << true << 4320u;
        // Bar 12 begins at 11 * 1920 = 21120, and its beat 4 is 1440 later.
        QTest::newRow("last beat of a bar") << "12" << 4 << true << 22560u;
        // Bar 13 begins at 12 * 1920 = 23040 and lists beat 1 alone, so beat 2 gets the bar's
        // start.
        QTest::newRow("beat the bar does not list") << "13" << 2 << true << 23040u;
        QTest::newRow("beat past any bar's") << "3" << 9 << true << 3840u;
        QTest::newRow("negative beat") << "3" << -1 << true << 3840u;
        QTest::newRow("unknown bar") << "99" << 1 << false << 0u;
        QTest::newRow("empty bar label") << "" << 1 << false << 0u;
    }

    void get_time()
    {
        QFETCH(QString, bar);
        QFETCH(int, beat);
        QFETCH(bool, valid);
        QFETCH(quint32, tick);
        const auto sequence = player_->GetBarsBeats("1");
        const BarListModel model(nullptr, &sequence, 0);

        const QVariant time = model.getTime(bar.toStdString(), beat);
        QCOMPARE(time.isValid(), valid);
        if (valid)
            QCOMPARE(time.value<quint32>(), tick);
    }

    void outside_the_model_is_invalid_data()
    {
        QTest::addColumn<bool>("withSequence");
        QTest::addColumn<quint32>("startTick");
        QTest::newRow("no sequence") << false << 0u;
        QTest::newRow("no sequence, start tick ignored") << false << 4500u;
        QTest::newRow("empty sequence") << true << 0u;
        QTest::newRow("demo song 1") << true << 4500u;
    }

    void outside_the_model_is_invalid()
    {
        QFETCH(bool, withSequence);
        QFETCH(quint32, startTick);
        // Only the row whose name starts with "demo" reads a real song; the others use an empty
        // sequence or a null pointer.
        const bool demo = QByteArray(QTest::currentDataTag()).startsWith("demo");
        const auto sequence = demo ? player_->GetBarsBeats("1") : TL::TimelineSequence<TL::BarsBeats>();
        const BarListModel model(nullptr, withSequence ? &sequence : nullptr, startTick);
        const int rows = model.rowCount();
        QCOMPARE(rows > 0, demo);

        // One before the first row, the first index past the end and one well past it. In an empty
        // model, rows is 0, so row 0 is covered too.
        for (int row : {-1, rows, rows + 5}) {
            QVERIFY(!model.getBeats(row).isValid());
            for (int role : {int(BarListModel::BarRole), int(BarListModel::BeatsRole), int(BarListModel::TimesRole)})
                QVERIFY(!model.data(model.index(row), role).isValid());
        }
        // A row that exists still has nothing to give for a role the model does not define.
        if (rows > 0)
            QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
        QVERIFY(!model.getTime("1", 1).isValid() || demo);
        QVERIFY(!model.getTime("", 0).isValid());
        // 4500 falls between two beats of bar 3, which makes that bar the lead-in. Without a
        // sequence the same start tick leaves it empty.
        QCOMPARE(QString::fromStdString(model.LeadInBar()), demo ? QStringLiteral("3") : QString());
    }

    void returning_label_reads_inside_its_lists()
    {
        // A label that comes back after another bar adds no row; its beat goes
        // to the last row and its tick to its own label, so a row's beats and
        // its label's ticks differ in length.
        const auto sequence = Sequence({{0, "1", 1}, {480, "2", 1}, {960, "1", 2}});
        const BarListModel model(nullptr, &sequence, 0);
        QCOMPARE(model.rowCount(), 2);
        // The extra parentheses are needed because braces do not stop the preprocessor from
        // splitting macro arguments at the comma.
        QCOMPARE(Beats(model, 1), (Ticks{1, 2}));
        QCOMPARE(model.data(model.index(0), BarListModel::TimesRole).value<Ticks>(), (Ticks{0, 960}));
        // The row for "2" lists beats 1 and 2, but its label holds just tick 480, so asking for
        // beat 2 must give that tick and not read past the list.
        QCOMPARE(model.getTime("2", 2).value<quint32>(), 480u);
        QCOMPARE(model.getTime("1", 2).value<quint32>(), 960u);
    }

    void role_names()
    {
        const BarListModel model;
        const auto names = model.roleNames();
        // The numbers are written out, not taken from the enum, so that reordering or inserting
        // roles fails here. They are Qt::UserRole (256) plus 1 to 3.
        QCOMPARE(names.value(257), QByteArray("bar"));
        QCOMPARE(names.value(258), QByteArray("beats"));
        QCOMPARE(names.value(259), QByteArray("times"));
    }

private:
    // Members are destroyed in reverse order, so with each folder declared before its player, the
    // player goes first even if cleanupTestCase has not run.
    std::unique_ptr<fixture::UserFolder> folder_;
    std::unique_ptr<Interface> player_;
    std::unique_ptr<fixture::UserFolder> variedFolder_;
    std::unique_ptr<Interface> variedPlayer_;
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
QTEST_MAIN(TestBarListModel)
#include "tst_bar_list_model.moc"
