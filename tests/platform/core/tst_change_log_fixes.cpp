// What a player would have to change in a change log as read from a file,
// for a show of two songs: "1" (1920 ticks) and "2" (3840 ticks).
#include "kivo_core/change_log_file.h"
#include "kivo_core/change_log_fixes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// "1=@:1:0:960 E:2:480;9=" : song 1 with a vamp (id 1, 0 to 960) and a
// marker (id 2 at 480), song 9 with no events. An event is
// code:id:start[:end].
QByteArray LogJson(const QString& songs)
{
    QJsonArray songList;
    // Empty pieces are skipped, so an empty string gives a log without songs.
    for (const QString& song : songs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The "=" is required even for a song without events: "7=" splits into "7" and an empty
        // text, which keeps at(1) within range.
        const QStringList parts = song.split(QLatin1Char('='));
        QJsonArray events;
        for (const QString& event : parts.at(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList f = event.split(QLatin1Char(':'));
            QJsonObject object{{"code", f.at(0)}, {"id", f.at(1).toInt()}, {"start", f.at(2).toInt()}, {"int", 1}};
            // A point event such as "E:2:480" has three fields and gets no end; "@:1:0:960" has
            // four, and 960 becomes the end.
            if (f.size() > 3)
                object.insert("end", f.at(3).toInt());
            events.append(object);
        }
        songList.append(QJsonObject{{"number", parts.at(0)}, {"events", events}});
    }
    return QJsonDocument(QJsonObject{{"format", "1.0"},
                                     {"version", QJsonObject{{"major", 1}, {"minor", 0}}},
                                     {"modified", 0},
                                     {"songs", songList}})
        .toJson();
}

QString KindName(CL::ChangeLogFix::Kind kind)
{
    using Kind = CL::ChangeLogFix::Kind;
    // There is no default case, so the compiler can warn when a new kind is not named here. The
    // names must match the ones in the rows of fixes_data().
    switch (kind) {
    case Kind::UnknownSong: return "unknown song";
    case Kind::MissingId: return "no id";
    case Kind::DuplicateId: return "duplicate id";
    case Kind::EndBeforeStart: return "end before start";
    case Kind::StartPastEnd: return "start past end";
    case Kind::EndPastEnd: return "end past end";
    }
    return "?";
}

} // namespace

// Each row is written in the short notation, turned into JSON by LogJson(), read by the real
// reader and handed to FixesNeeded(), so the fixes are judged on data as it comes from a file.
class TestChangeLogFixes : public QObject
{
    Q_OBJECT

private slots:
    void fixes_data()
    {
        QTest::addColumn<QString>("songs");
        QTest::addColumn<QStringList>("fixes"); // "<song> <kind>"
        // The last tick still belongs to the song: a marker at 1920 in song 1 and a cut ending at
        // 3840 in song 2 need no fix.
        QTest::newRow("none") << "1=@:1:0:960 E:2:480 E:3:1920;2=B:1:0:3840" << QStringList();
        // Ids have to be unique only among events of one kind.
        QTest::newRow("same id, other kinds") << "1=@:1:0:960 E:1:480 B:1:960:1920" << QStringList();
        // Two events, but one fix: an unknown song is reported once as a whole.
        QTest::newRow("a song the show lacks") << "1=E:1:0;7=E:1:0 E:2:10" << QStringList{"7 unknown song"};
        // Without events there is nothing to leave out, so nothing is reported.
        QTest::newRow("an empty song the show lacks") << "1=E:1:0;7=" << QStringList();
        // An id of 0 counts as having none.
        QTest::newRow("no id") << "1=E:0:0" << QStringList{"1 no id"};
        QTest::newRow("an id twice") << "2=E:4:0 E:4:3000 E:5:3000" << QStringList{"2 duplicate id"};
        // The first holder keeps the id, so three events with id 2 give two fixes.
        QTest::newRow("an id three times") << "1=B:2:0:10 B:2:20:30 B:2:40:50"
                                           << QStringList{"1 duplicate id", "1 duplicate id"};
        QTest::newRow("end before start") << "1=@:1:960:0" << QStringList{"1 end before start"};
        QTest::newRow("a marker past the end") << "1=E:1:1921" << QStringList{"1 start past end"};
        // Start and end both lie past 1920, but only the start is reported.
        QTest::newRow("a cut starting past the end") << "1=B:1:2000:2500" << QStringList{"1 start past end"};
        QTest::newRow("a cut ending past the end") << "1=B:1:1000:2500" << QStringList{"1 end past end"};
        QTest::newRow("the end of the longer song") << "2=B:1:1000:3840 E:2:3840" << QStringList();
        // The expected pair fits bounds that are put in order first: 2500 to 1000 becomes 1000 to
        // 2500, which starts inside the 1920 ticks and ends beyond them.
        QTest::newRow("inverted and past the end") << "1=B:1:2500:1000"
                                                   << QStringList{"1 end before start", "1 end past end"};
        // Fixes come out by song number, not in the file's order of 7, 2, 1.
        QTest::newRow("in song order") << "7=E:1:0;2=E:1:0 E:1:5;1=E:1:5000"
                                       << QStringList{"1 start past end", "2 duplicate id", "7 unknown song"};
    }

    void fixes()
    {
        QFETCH(QString, songs);
        QFETCH(QStringList, fixes);
        const CL::ChangeLogData data = CL::ChangeLogFile::FromJson(LogJson(songs).toStdString(), "test").data;
        QStringList found;
        QStringList texts;
        for (const CL::ChangeLogFix& fix : CL::FixesNeeded(data, {{"1", 1920}, {"2", 3840}})) {
            found << QString::fromStdString(fix.song) + " " + KindName(fix.kind);
            texts << QString::fromStdString(fix.description);
        }
        // Must come before the loop: once the lists are equal, indexing fixes by the positions of
        // texts stays in range.
        QCOMPARE(found, fixes);
        for (int i = 0; i < texts.size(); ++i) {
            // The part before the first space is the song number, so "7 unknown song" calls for a
            // text starting with "Song 7:".
            QVERIFY2(texts[i].startsWith("Song " + fixes[i].section(' ', 0, 0) + ":"), qPrintable(texts[i]));
            QVERIFY2(!texts[i].contains('\n'), qPrintable(texts[i]));
        }
    }

    void the_text_says_what_is_done()
    {
        const CL::ChangeLogData data =
            CL::ChangeLogFile::FromJson(LogJson("1=B:3:1000:2500 E:4:1921").toStdString(), "test").data;
        const auto fixes = CL::FixesNeeded(data, {{"1", 1920}});
        QCOMPARE(fixes.size(), std::size_t(2));
        // A cut that overruns is shortened, here from 2500 to 1920, while the marker checked next
        // starts one tick past the end and is dropped.
        QCOMPARE(QString::fromStdString(fixes[0].description),
                 QString("Song 1: Cut 3 ends at tick 2500, past the end of the song (the song ends at tick 1920); "
                         "it ends there."));
        QCOMPARE(QString::fromStdString(fixes[1].description),
                 QString("Song 1: Marker 4 starts at tick 1921, past the end of the song (the song ends at tick "
                         "1920); it is not played."));
    }
};

// Gives the tests a core application object but no GUI.
QTEST_GUILESS_MAIN(TestChangeLogFixes)
#include "tst_change_log_fixes.moc"
