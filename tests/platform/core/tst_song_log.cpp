// The lists of a song log as events are added one by one: every event in
// tick order (start, then code, then id, ties in the order added), and by
// kind in that same order.
#include "kivo_core/event_kinds.h"
#include "kivo_core/song_log.h"

#include <QtTest>

#include <memory>
#include <string>

namespace {

// "E 960 6 a": a marker at 960 with id 6 named "a"; "B" a cut, "N" a
// caesura, their tag the value. A leading "-" removes the event of that
// code and id.
void Apply(CL::SongLog& log, const QString& step)
{
    const QStringList parts = step.split(QLatin1Char(' '));
    const QString code = parts.at(0);
    // The start is read for a removal too, but only an added event uses it.
    const std::uint32_t start = parts.at(1).toUInt();
    const std::uint32_t id = parts.at(2).toUInt();
    if (code.startsWith(QLatin1Char('-'))) {
        // Removal goes by code and id alone: "-E 0 1" takes out a marker with id 1 that stands at
        // 480. QVERIFY leaves only this function when it fails, so the caller has to look for the
        // failure itself.
        QVERIFY(log.Remove(static_cast<codes::EventCode>(code.at(1).toLatin1()), id));
        return;
    }
    // Read after the removal branch because a removal step has three fields and would have no
    // fourth to take.
    const std::string tag = parts.at(3).toStdString();
    // Any letter other than E and B ends up as a caesura. For cuts and caesuras the tag must be a
    // number, as std::stoi throws on other text.
    if (code == QLatin1String("E"))
        log.Add(CL::Marker(start, tag, id));
    else if (code == QLatin1String("B"))
        log.Add(CL::Cut(start, start + 480, id, std::stoi(tag)));
    else
        log.Add(CL::Caesura(start, id, std::stoi(tag)));
}

QString Describe(const cmn::KivoEvent& event)
{
    // Markers carry their tag as text, the other two kinds as a number. The result has the same
    // four fields as a step, so the rows can list steps and expected events in one notation.
    const std::string tag = event.code() == codes::kMarker ? event.value() : std::to_string(event.int_value());
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QChar::fromLatin1(static_cast<char>(event.code())))
        .arg(event.start())
        .arg(event.EventId())
        .arg(QString::fromStdString(tag));
}

QStringList Describe(const CL::SongLog::EventList& events)
{
    QStringList described;
    for (const cmn::KivoEvent* event : events)
        described << Describe(*event);
    return described;
}

QStringList OfCode(const QStringList& events, char code)
{
    QStringList kept;
    for (const QString& event : events) {
        // Keeps the order of the input and needs non-empty texts, since the first character is the
        // code.
        if (event.at(0) == QLatin1Char(code))
            kept << event;
    }
    return kept;
}

} // namespace

class TestSongLog : public QObject
{
    Q_OBJECT

private slots:
    void adding_keeps_the_lists_in_tick_order_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("in order") << QStringList{"E 0 1 a", "B 480 2 0", "N 960 3 0"}
                                  << QStringList{"E 0 1 a", "B 480 2 0", "N 960 3 0"};
        QTest::newRow("backwards") << QStringList{"N 960 3 0", "B 480 2 0", "E 0 1 a"}
                                   << QStringList{"E 0 1 a", "B 480 2 0", "N 960 3 0"};
        // All three share start and id, so the code decides by its letter value: B is 66, E is 69,
        // N is 78.
        QTest::newRow("one start, by code") << QStringList{"N 480 1 0", "E 480 1 a", "B 480 1 0"}
                                            << QStringList{"B 480 1 0", "E 480 1 a", "N 480 1 0"};
        QTest::newRow("one start and code, by id") << QStringList{"E 480 3 c", "E 480 1 a", "E 480 2 b"}
                                                   << QStringList{"E 480 1 a", "E 480 2 b", "E 480 3 c"};
        // The three events at 480 agree in start, code and id and differ only in tag. They stay b,
        // a, c as added; an order that looked at the tag would give a, b, c.
        QTest::newRow("full ties in the order added")
            << QStringList{"E 480 1 b", "E 0 1 z", "E 480 1 a", "E 480 1 c"}
            << QStringList{"E 0 1 z", "E 480 1 b", "E 480 1 a", "E 480 1 c"};
        QTest::newRow("between others") << QStringList{"E 0 1 a", "E 1920 2 c", "B 960 3 7", "E 960 4 b"}
                                        << QStringList{"E 0 1 a", "B 960 3 7", "E 960 4 b", "E 1920 2 c"};
        // Once "a" is gone its id is used again: "c" is added last but sorts before "b" by id 1
        // against 2, and the cut at 0 goes to the front.
        QTest::newRow("after a removal")
            << QStringList{"E 480 1 a", "E 480 2 b", "-E 0 1", "E 480 1 c", "B 0 5 1"}
            << QStringList{"B 0 5 1", "E 480 1 c", "E 480 2 b"};
        // The removal shrinks the log before the last tie arrives. Were ties ranked by the event
        // count at the time of adding, "b" would get 2 and, after the cut has gone, "c" would get
        // 2 as well, leaving their order open.
        QTest::newRow("a tie with one added before a removal")
            << QStringList{"E 480 1 a", "B 0 2 0", "E 480 1 b", "-B 0 2", "E 480 1 c"}
            << QStringList{"E 480 1 a", "E 480 1 b", "E 480 1 c"};
    }

    void adding_keeps_the_lists_in_tick_order()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        CL::SongLog log("1");
        for (const QString& step : steps) {
            Apply(log, step);
            // Stops at the first failed step, so that the lists are not compared after a removal
            // that did not happen.
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(Describe(log.GetAllEvents()), expected);
        // The expected list of each kind is filtered from the full one, so both must agree on the
        // order of ties. A kind that has no events in the row must give an empty list.
        for (codes::EventCode code : {codes::kCut, codes::kMarker, codes::kCaesura})
            QCOMPARE(Describe(log.ByCode(code)), OfCode(expected, static_cast<char>(code)));
        // A copy sorts its events afresh.
        const CL::SongLog copy(log);
        // Full ties must come through the copy in the order they were added, although nothing in
        // the events' own fields tells them apart.
        QCOMPARE(Describe(copy.GetAllEvents()), expected);
    }
};

QTEST_MAIN(TestSongLog)
#include "tst_song_log.moc"
