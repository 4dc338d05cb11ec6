// Show and change-log files with damaged or absurd values: each is refused
// at once with a text naming the file and the value, and the timing the
// player builds from the largest accepted values stays quick.
#include "player_fixture.h"
#include "process_status.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/song_timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <climits>
#include <future>
#include <thread>

using kivo::player::ShowFile;
using kivo::player::SongData;
using kivo::player::SongTiming;

namespace {

// A refusal reads the file's text once. The sanitizer build runs several
// times slower, and under a loaded machine one took 1041 ms there.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr qint64 kRefuseMs = 1000;
#else
constexpr qint64 kRefuseMs = 3000;
#endif

// A valid song to be spoiled one field at a time. The default of 7680 ticks is four 4/4 bars of
// 1920. The length is a double, as JSON numbers are in Qt, so that rows can also pass values
// beyond 32 bits.
QJsonObject Song(double length = 7680)
{
    return QJsonObject{{"number", "1"},
                       {"name", "One"},
                       {"length", length},
                       {"tempoMap", QJsonArray{QJsonObject{{"tick", 0}, {"bpm", 120}}}}};
}

QByteArray Show(const QJsonObject& song)
{
    return QJsonDocument(QJsonObject{{"format", "1.0"}, {"name", "Bounds"}, {"songs", QJsonArray{song}}})
        .toJson(QJsonDocument::Compact);
}

// Works on its own copy of the song and replaces or adds one key. The other fields stay valid, so
// a refusal can be pinned on that key.
QJsonObject With(QJsonObject song, const char* key, const QJsonValue& value)
{
    song[QLatin1String(key)] = value;
    return song;
}

// Points at 0, step, 2 * step and so on; Points(3, 480, ...) gives ticks 0, 480 and 960. The
// callers make the song count * step long, which keeps the last point inside it and leaves the
// count as the one thing under test. The product is formed as a double and can't overflow int.
QJsonArray Points(int count, int step, const char* key, const QJsonValue& value)
{
    QJsonArray points;
    for (int i = 0; i < count; ++i)
        points.append(QJsonObject{{"tick", double(i) * step}, {key, value}});
    return points;
}

// The version and the song number have to fit the rest of the setup: 1.0 is also in the name
// show-1.0.logdata under which the tests store the log, and the events belong to song 1.
QByteArray ChangeLog(const QJsonArray& events)
{
    return QJsonDocument(QJsonObject{{"format", "1.0"},
                                     {"version", QJsonObject{{"major", 1}, {"minor", 0}}},
                                     {"modified", 0},
                                     {"songs", QJsonArray{QJsonObject{{"number", "1"}, {"events", events}}}}})
        .toJson(QJsonDocument::Compact);
}

// The id is fixed, which is why the expected messages speak of event 7. A double holds INT_MIN,
// INT_MAX and the 32-bit ticks exactly.
QJsonObject Event(const char* code, double start, double end, double value)
{
    return QJsonObject{{"code", code}, {"id", 7}, {"start", start}, {"end", end}, {"int", value}};
}

// A failed check here returns from this helper only: the test is marked as failed but its caller
// goes on. The file is closed on return, so the bytes are written out before a player opens it.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Peak resident memory since the last reset, in MiB.
long PeakMiB()
{
    const qint64 kb = test_support::StatusKb("VmHWM:");
    // Whole MiB, rounded down. A negative reading becomes -1; two of those differ by 0, so the
    // memory limits have no say where the figure can't be read.
    return kb < 0 ? -1 : static_cast<long>(kb / 1024);
}

// Runs work on a thread of its own and waits for it a bounded time: a file
// that makes the player loop must fail the test, not hang it. The thread
// is left behind when it does not finish.
template <typename Work>
bool FinishesWithin(int ms, Work work)
{
    // The promise is shared because the thread may outlive this call after a timeout. The same
    // holds for whatever the work touches: callers hand in copies and shared pointers, never
    // references to their locals. An exception that leaves the work would end the process, as
    // nothing on the thread catches it.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done, work]() mutable {
        work();
        done->set_value();
    }).detach();
    return finished.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

// A player on null audio, fake MIDI and a virtual clock, so that start-up depends on the folder's
// content and not on devices. The same folder serves for both path arguments. Errors in the
// folder's files come out of the constructor as exceptions.
std::unique_ptr<kivo::Pellora2Interface> Player(const QString& dir)
{
    kivo::player::PlayerOptions options;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(true);
    options.midi = std::make_unique<FakeMidi>();
    options.clock = std::make_shared<kivo::player::VirtualClock>();
    return std::make_unique<kivo::Pellora2Interface>(dir.toStdString(), dir.toStdString(), nullptr,
                                                     std::move(options));
}

// What the player's start-up makes of a show folder: empty when it starts,
// else the error's text.
QString StartUp(const QString& dir)
{
    // Catching here also keeps a refusal from leaving the worker thread that the callers run this
    // on.
    try {
        auto player = Player(dir);
        player->Shutdown();
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

// Each test that reads files uses a fresh temporary folder and starts a player on it, so the
// limits are checked through the same start-up path the player takes. The timing tests at the end
// skip the files and hand a SongData straight to SongTiming, which lets them use values a file may
// not hold.
class TestShowDataBounds : public QObject
{
    Q_OBJECT

private slots:
    void absurd_show_files_are_refused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");

        // The first two lengths fit 32 bits and are refused by the limit on length, which quotes
        // the value. The third is one past 32 bits and is refused earlier, as a bad field.
        QTest::newRow("length 2^31") << Show(Song(2147483648.0)) << "length of 2147483648 ticks";
        QTest::newRow("length 2^32 - 1") << Show(Song(4294967295.0)) << "length of 4294967295 ticks";
        QTest::newRow("length past 32 bits") << Show(Song(4294967296.0)) << "song 1 has a bad \"length\"";
        // The song is 2,000,000 ticks long, well within the allowed length, so nothing but the
        // number of points is wrong.
        QTest::newRow("200,000 tempo points")
            << Show(With(Song(200000.0 * 10), "tempoMap", Points(200000, 10, "bpm", 120)))
            << "a tempo map lists 200000 tempo points, more than the 100000";
        QTest::newRow("20,000 meter points")
            << Show(With(Song(20000.0 * 1920), "meterMap", Points(20000, 1920, "numerator", 4)))
            << "a meter map lists 20000 meter points, more than the 10000";
        QTest::newRow("tempo point past the song")
            << Show(With(Song(7680), "tempoMap",
                         QJsonArray{QJsonObject{{"tick", 0}, {"bpm", 120}}, QJsonObject{{"tick", 9600}, {"bpm", 90}}}))
            << "tempo point at tick 9600, past its length of 7680 ticks";
        QTest::newRow("meter point past the song")
            << Show(With(Song(7680), "meterMap", QJsonArray{QJsonObject{{"tick", 4294967295.0}, {"numerator", 3}}}))
            << "meter point at tick 4294967295, past its length of 7680 ticks";
        // 7681 is the first tick past the end, which pins the boundary itself.
        QTest::newRow("key past the song")
            << Show(With(Song(7680), "keyMap", QJsonArray{QJsonObject{{"tick", 7681}, {"sharpsFlats", 2}}}))
            << "key point at tick 7681";
        QTest::newRow("page past the song")
            << Show(With(Song(7680), "pages", QJsonArray{QJsonObject{{"tick", 1e9}, {"page", 2}}}))
            << "page start at tick 1000000000";
        QTest::newRow("start past the song") << Show(With(Song(7680), "startTick", 4294967295.0))
                                             << "start or audio ticks outside the song";
        QTest::newRow("negative tick")
            << Show(With(Song(7680), "tempoMap", QJsonArray{QJsonObject{{"tick", -1}, {"bpm", 120}}}))
            << "tempo has a bad \"tick\"";
        // The length alone is allowed. A bar of one 1/32 note is 1920 / 32 = 60 ticks, and
        // 134217728 / 60 comes to about 2.24 million beats, so it is the grid built from the
        // values that is too large.
        QTest::newRow("a beat every 60 ticks for 37 hours")
            << Show(With(Song(134217728.0), "meterMap",
                         QJsonArray{QJsonObject{{"tick", 0}, {"numerator", 1}, {"denominator", 32}}}))
            << "beats, more than the 2000000";
        QTest::newRow("20,000 songs") << QJsonDocument(QJsonObject{{"format", "1.0"}, {"songs", [] {
                                                                      QJsonArray songs;
                                                                      for (int i = 0; i < 20000; ++i)
                                                                          songs.append(QJsonObject{
                                                                              {"number", QString::number(i)}});
                                                                      return songs;
                                                                  }()}})
                                             .toJson()
                                      << "the show lists 20000 songs, more than the 10000";
    }

    void absurd_show_files_are_refused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        Write(dir.filePath("show.json"), content);

        // The peak only rises until it is reset, so it is reset before the baseline is taken.
        // Measuring the peak also counts memory that was freed again before the refusal.
        test_support::ResetPeakResident();
        const long before = PeakMiB();
        QElapsedTimer timer;
        timer.start();
        // Shared with the worker, which may still write to it after this function has returned on
        // a timeout.
        auto error = std::make_shared<QString>();
        const QString folder = dir.path();
        // Two limits on time: the 10 seconds end the wait for a start-up that loops, while
        // kRefuseMs below fails one that ends but is slow.
        QVERIFY2(FinishesWithin(10000, [folder, error] { *error = StartUp(folder); }), "start-up did not end");
        QVERIFY2(timer.elapsed() < kRefuseMs, qPrintable(QString::number(timer.elapsed()) + " ms"));
        QVERIFY2(error->contains(message), qPrintable(*error));
        // The text must also name the file, so that the user knows which one to mend.
        QVERIFY2(error->contains(dir.filePath("show.json")), qPrintable(*error));
        QVERIFY2(PeakMiB() - before < 200, qPrintable(QString::number(PeakMiB() - before) + " MiB"));
    }

    void an_oversized_show_file_is_not_read()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("show.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        QVERIFY(file.resize(ShowFile::maxFileBytes + 1)); // sparse: no disk is used
        file.close();
        test_support::ResetPeakResident();
        const long before = PeakMiB();
        const QString error = StartUp(dir.path());
        QVERIFY2(error.contains(QString("more than the %1 a show file may have").arg(ShowFile::maxFileBytes)),
                 qPrintable(error));
        // Tighter than the 200 MiB allowed above, since here the size alone decides and the
        // content need not be loaded.
        QVERIFY2(PeakMiB() - before < 32, qPrintable(QString::number(PeakMiB() - before) + " MiB"));
    }

    // Long songs and thousands of points are real shows: they start.
    void the_largest_real_shows_start_quickly_data()
    {
        // The bars column is the number of the last bar. With 1920 ticks to a 4/4 bar, 48,000,000
        // ticks make 25000 bars; 134217728 ticks make 69905 full bars and a partial one, which
        // counts, hence 69906.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("bars");
        QTest::newRow("100,000 tempo points")
            << Show(With(Song(100000.0 * 480), "tempoMap", Points(100000, 480, "bpm", 120))) << 25000;
        QTest::newRow("10,000 meter points") << Show(With(Song(10000.0 * 1920), "meterMap",
                                                          Points(10000, 1920, "numerator", 4)))
                                             << 10000;
        QTest::newRow("a song of 37 hours") << Show(Song(134217728.0)) << 69906;
    }

    void the_largest_real_shows_start_quickly()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, bars);
        QTemporaryDir dir;
        Write(dir.filePath("show.json"), content);
        // The worker fills the inner pointer, and the shared outer one keeps that place alive
        // should the wait time out.
        auto player = std::make_shared<std::unique_ptr<kivo::Pellora2Interface>>();
        const QString folder = dir.path();
        // Reading the document takes most of the time here.
        QVERIFY2(FinishesWithin(60000, [player, folder] { *player = Player(folder); }), "start-up did not end");
        QVERIFY(*player);
        const auto grid = (*player)->GetBarsBeats("1");
        // The last record's number shows that the grid was built to the song's end and not cut
        // short.
        QCOMPARE(QString::fromStdString(grid.Records().back().bar_number()), QString::number(bars));
        (*player)->Shutdown();
    }

    void absurd_change_logs_are_refused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // The extremes of int are used because they are the values that overflow once they are
        // negated, added or multiplied.
        QTest::newRow("click count INT_MIN") << ChangeLog({Event("L", 0, 1920, INT_MIN)})
                                             << "event 7 of song 1 has the click count -2147483648, outside 0 to 65535";
        QTest::newRow("click count INT_MAX") << ChangeLog({Event("L", 0, 1920, INT_MAX)})
                                             << "click count 2147483647";
        // Two events over the same range: if the values were added up before being checked, the
        // sum would overflow.
        QTest::newRow("transposition INT_MAX") << ChangeLog({Event("C", 0, 3840, INT_MAX), Event("C", 0, 3840, INT_MAX)})
                                               << "the transposition 2147483647, outside -48 to 48";
        QTest::newRow("transposition INT_MIN") << ChangeLog({Event("C", 0, 3840, INT_MIN)})
                                               << "the transposition -2147483648";
        QTest::newRow("repeat count INT_MAX") << ChangeLog({Event("A", 0, 1920, INT_MAX)})
                                              << "the repeat count 2147483647";
        QTest::newRow("vamp count INT_MIN") << ChangeLog({Event("@", 0, 1920, INT_MIN)}) << "the vamp count -2147483648";
        QTest::newRow("tick past every song") << ChangeLog({Event("E", 4294967295.0, 4294967295.0, 0)})
                                              << "has the start tick 4294967295, past the 134217728 ticks";
        // The start is valid here, so the end tick has to be checked in its own right.
        QTest::newRow("end past every song") << ChangeLog({Event("B", 0, 2147483648.0, 0)})
                                             << "has the end tick 2147483648";
        QTest::newRow("20,000 events") << ChangeLog([] {
            QJsonArray events;
            for (int i = 0; i < 20000; ++i)
                events.append(Event("E", 0, 0, 0));
            return events;
        }()) << "a song lists 20000 events, more than the 10000";
    }

    void absurd_change_logs_are_refused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // A valid show, so that a refusal can come from the change log alone; the last check asks
        // for the log's path in the message.
        ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
        const QString log = dir.filePath("show-1.0.logdata");
        Write(log, content);

        QElapsedTimer timer;
        timer.start();
        auto error = std::make_shared<QString>();
        const QString folder = dir.path();
        QVERIFY2(FinishesWithin(10000, [folder, error] { *error = StartUp(folder); }), "start-up did not end");
        QVERIFY2(timer.elapsed() < kRefuseMs, qPrintable(QString::number(timer.elapsed()) + " ms"));
        QVERIFY2(error->contains(message), qPrintable(*error));
        QVERIFY2(error->contains(log), qPrintable(*error));
    }

    void change_logs_within_bounds_load()
    {
        QTemporaryDir dir;
        ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
        // Values on the edges of what is allowed: transposition -48 and 48, repeat count 65535,
        // vamp count 0. The two transpositions overlap from tick 1920 to 3840, which has to load
        // as well.
        Write(dir.filePath("show-1.0.logdata"),
              ChangeLog({Event("C", 0, 3840, -48), Event("C", 1920, 3840, 48), Event("A", 0, 1920, 65535),
                         Event("@", 1920, 3840, 0), Event("L", 3840, 5760, 2)}));
        QCOMPARE(StartUp(dir.path()), QString());
    }

    void editor_refuses_what_a_file_may_not_hold_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        // The limits are those of the file reader: -48 to 48 for a transposition, up to 65535 for
        // the counts. The rows at 48 and 65535 must pass, those one step outside, -49 and 65536,
        // must not.
        QTest::newRow("transposition INT_MAX") << int('C') << INT_MAX << false;
        QTest::newRow("transposition -49") << int('C') << -49 << false;
        QTest::newRow("transposition 48") << int('C') << 48 << true;
        QTest::newRow("repeat INT_MAX") << int('A') << INT_MAX << false;
        QTest::newRow("repeat 65535") << int('A') << 65535 << true;
        QTest::newRow("vamp 65536") << int('@') << 65536 << false;
        QTest::newRow("click INT_MAX") << int('L') << INT_MAX << false;
    }

    // What the editor lets through is saved and must load again.
    void editor_refuses_what_a_file_may_not_hold()
    {
        QFETCH(int, code);
        QFETCH(int, value);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
        auto player = Player(dir.path());
        CL::Editor* editor = player->GetChangeLogEditor();
        // The editor is pointed at a song first, so that AddEvent has a log to put the event in.
        editor->SelectSongLogForEditing("1");
        cmn::KivoEvent event(static_cast<codes::EventCode>(code), 0, 1920, 5);
        event.SetIntValue(value);
        bool added = true;
        // Only EditorError counts as a refusal. Any other exception leaves the test function and
        // is not taken for an expected result.
        try {
            editor->AddEvent(event);
        } catch (const CL::EditorError&) {
            added = false;
        }
        QCOMPARE(added, accepted);
        player->Shutdown();
    }

    // With every lookup a search, the timing of the most points a song may
    // have builds at once; one that walks the map per point takes minutes.
    void the_most_points_build_quickly()
    {
        SongData song;
        song.number = "1";
        // 100000 points 480 ticks apart give 48,000,000 ticks. The 10000 meter points 4800 apart
        // and the 5000 range pairs 9600 apart span the same length, so the song is densely filled
        // from start to end.
        song.length = ShowFile::maxTempoPoints * 480;
        for (uint32_t i = 0; i < ShowFile::maxTempoPoints; ++i)
            song.tempoMap.push_back({i * 480, 60.0 + i % 120});
        for (uint32_t i = 0; i < ShowFile::maxMeterPoints; ++i)
            song.meterMap.push_back({i * 4800, 2 + i % 4, 4});
        std::vector<kivo::player::TempoScaleRange> scales;
        std::vector<kivo::player::ClickRange> clicks;
        // Half of the allowed events become scale ranges, half click ranges. Each pair shares 9600
        // ticks, scale first and clicks second, so no two ranges of a kind overlap.
        for (uint32_t i = 0; i < CL::ChangeLogFile::kMaxEventsPerSong / 2; ++i) {
            scales.push_back({i * 9600, i * 9600 + 4800, 1.25});
            clicks.push_back({i * 9600 + 4800, i * 9600 + 9600, 1});
        }
        auto timing = std::make_shared<std::unique_ptr<SongTiming>>();
        QElapsedTimer timer;
        timer.start();
        // The lambda copies its inputs, so a build that runs past the limit doesn't read destroyed
        // locals.
        QVERIFY2(FinishesWithin(20000, [song, scales, clicks, timing] {
                     *timing = std::make_unique<SongTiming>(song, 1.0, scales, clicks);
                 }),
                 "the timing was not built");
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed()) + " ms"));
        // The last entries are probed, where a lookup that stopped early would be wrong. Point
        // 99999 has 60 + 39 = 99 BPM, and the last meter point has the numerator 2 + 3 = 5.
        QCOMPARE((*timing)->BpmAt(480 * 99999), 60.0 + 99999 % 120);
        QCOMPARE((*timing)->ScaleFactorAt(9600 * 4999 + 100), 1.25);
        QCOMPARE((*timing)->MeterAt(4800 * 9999).numerator, 2u + 9999 % 4);
    }

    // The grid of a song that ends at the last 32-bit tick: a bar that runs
    // past it ends the grid instead of wrapping to tick 0 and looping.
    void grid_ends_at_the_last_32_bit_tick()
    {
        SongData song;
        song.number = "1";
        // Far beyond the 134217728 ticks a show file may give a song, so the data is built
        // directly.
        song.length = UINT32_MAX;
        song.tempoMap = {{0, 120}};
        song.meterMap = {{0, 1, 1}}; // one beat of 1920 ticks a bar: the fewest records
        auto timing = std::make_shared<std::unique_ptr<SongTiming>>();
        QVERIFY2(FinishesWithin(20000, [song, timing] {
                     *timing = std::make_unique<SongTiming>(song, 1.0, std::vector<kivo::player::TempoScaleRange>{},
                                                            std::vector<kivo::player::ClickRange>{});
                 }),
                 "the grid did not end");
        const auto& beats = (*timing)->Beats();
        // 4294967295 / 1920 is 2236962 whole bars, and the partial one at the end makes 2236963
        // beats. The last starts at tick 4294967040; adding another 1920 would pass 32 bits and
        // wrap round to 1664.
        QCOMPARE(beats.size(), std::size_t(UINT32_MAX / 1920 + 1));
        QCOMPARE(beats.back().tick, UINT32_MAX / 1920 * 1920);
        QCOMPARE(beats.back().bar, int(UINT32_MAX / 1920 + 1));
    }

    // The sweeps that replaced the per-point lookups give what the lookups did.
    void lookups_match_their_definitions()
    {
        SongData song;
        song.number = "1";
        song.length = 19200;
        // Two points share tick 1920, and the one later in the list has to win.
        song.tempoMap = {{0, 120}, {1920, 60}, {1920, 90}, {7680, 240}};
        song.meterMap = {{0, 4, 4}, {3840, 3, 4}, {5280, 6, 8}};
        song.keyMap = {{0, 1, 0}, {3840, -2, 1}};
        // The first two ranges overlap from 500 to 1000. The third ends before it starts and must
        // have no effect: a sweep that opened it at 900 and never closed it would show the factor
        // 9 at the ticks checked below.
        const std::vector<kivo::player::TempoScaleRange> scales{{0, 1000, 2.0}, {500, 1500, 1.5}, {900, 800, 9.0}};
        // The second range lies inside the first and overrides it for bar 2. The third is empty,
        // so its 8 must not appear although it comes last.
        const std::vector<kivo::player::ClickRange> clicks{{0, 7680, 2}, {1920, 3840, 1}, {1920, 1920, 8}};
        const SongTiming timing(song, 1.1, scales, clicks);

        QCOMPARE(timing.BpmAt(0), 120.0);
        QCOMPARE(timing.BpmAt(1919), 120.0);
        QCOMPARE(timing.BpmAt(1920), 90.0); // the later of two points at one tick
        // Past the last point, and even past the song's end, the last tempo holds.
        QCOMPARE(timing.BpmAt(UINT32_MAX), 240.0);
        // The song-wide factor 1.1 multiplies whatever ranges cover the tick. Both do at 700. A
        // range includes its start but not its end, so at 1000 the first is gone and at 1500 just
        // the 1.1 is left.
        QCOMPARE(timing.ScaleFactorAt(0), 1.1 * 2.0);
        QCOMPARE(timing.ScaleFactorAt(700), 1.1 * 2.0 * 1.5);
        QCOMPARE(timing.ScaleFactorAt(1000), 1.1 * 1.5);
        QCOMPARE(timing.ScaleFactorAt(1500), 1.1);
        // The meter changes exactly at its tick: 5279 is still in 3/4, 5280 already in 6/8. The
        // key is probed in the same way around 3840.
        QCOMPARE(timing.MeterAt(5279).numerator, 3u);
        QCOMPARE(timing.MeterAt(5280).denominator, 8u);
        QCOMPARE(timing.KeyAt(3839).sharpsFlats, 1);
        QCOMPARE(timing.KeyAt(3840).mode, 1);

        // 1 s at 120 BPM x 2.2 is 2112 ticks; tick 500 is reached at 500 / 2112 s.
        QVERIFY(qAbs(timing.SecondsAt(500) - 500.0 / 2112.0) < 1e-12);
        // Ticks to seconds and back must give the same tick, although this one lies past all tempo
        // and scale changes and its time is a sum over several stretches.
        QCOMPARE(timing.TickAt(timing.SecondsAt(12345)), 12345u);

        // Bars 1 and 3 click twice, bar 2 once (the later range wins there);
        // bar 3 is a 3/4 bar of 1440 ticks.
        std::vector<std::pair<uint32_t, uint32_t>> grid;
        for (const auto& beat : timing.Beats())
            if (beat.tick < 5280)
                grid.emplace_back(beat.tick, beat.beat);
        // Two clicks split a 4/4 bar every 960 ticks and the 3/4 bar every 720, hence 4560 = 3840
        // + 720. The beat number starts again at 1 in each bar.
        const std::vector<std::pair<uint32_t, uint32_t>> expected{
            {0, 1}, {960, 2}, {1920, 1}, {3840, 1}, {4560, 2}};
        QCOMPARE(grid, expected);
        // The first range holds 4/4 bars alone and offers four values. Over the whole song, with
        // its 3/4 and 6/8 parts, 1 is all that remains.
        QCOMPARE(timing.ClickValues(0, 3840), (std::vector<int>{1, 2, 4, 8}));
        QCOMPARE(timing.ClickValues(0, 19200), (std::vector<int>{1}));
    }
};

QTEST_GUILESS_MAIN(TestShowDataBounds)
#include "tst_show_data_bounds.moc"
