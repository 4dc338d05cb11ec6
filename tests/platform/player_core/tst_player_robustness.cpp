// Bad show data and calls from several threads at once.
#include "player_fixture.h"

#include "kivo_player_core/engine.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

// Feeds the player broken or odd files and awkward call patterns, and checks that it refuses,
// repairs or survives them. A test writes show.json, and often .logdata change logs, into its own
// temporary folder and then builds a player on that folder with RealTimePlayer. Files that cannot
// be used come back as exceptions from that construction; problems that can be repaired are read
// afterwards from the player's warning getters. No virtual clock is set, so playback goes on in
// real time beside the test's thread, and the playback tests wait or poll instead of stepping
// time.
Q_DECLARE_METATYPE(std::vector<cmn::KivoEvent>)

namespace {

// The same folder serves as both directory arguments, and there is no OSC callback. Whatever the
// construction throws passes straight through to the test, which is what the bad-file tests catch.
std::unique_ptr<kivo::Pellora2Interface> RealTimePlayer(const QString& dir)
{
    kivo::player::PlayerOptions options;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(true);
    options.midi = std::make_unique<FakeMidi>();
    return std::make_unique<kivo::Pellora2Interface>(dir.toStdString(), dir.toStdString(), nullptr,
                                                     std::move(options));
}

// Takes raw bytes, so tests can store text that ShowFile::Write or ChangeLogFile::Write would not
// produce. QVERIFY returns from this helper alone: after a failed open the failure is recorded,
// but the calling test carries on. The file is closed when f goes out of scope, so the content is
// there for a player built next.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class PlayerRobustness : public QObject
{
    Q_OBJECT

private slots:
    void badShowFile_data();
    void badShowFile();
    void changeLogWarnings();
    void fixesAreTold_data();
    void fixesAreTold();
    void newerChangeLogFails();
    void damagedNewestChangeLogIsSkipped_data();
    void damagedNewestChangeLogIsSkipped();
    void onlyDamagedChangeLogsFail();
    void callsFromManyThreads();
    void shutdownWhileFading();
    void showFileRoundTrip();
    void levelFollowsTheClick();
    void destroyedFromItsOwnCallback();
};

void PlayerRobustness::badShowFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // An empty content means no show.json at all, as badShowFile then skips the write; this is not
    // a test of an empty file.
    QTest::newRow("missing") << QByteArray() << "not found";
    QTest::newRow("malformed") << QByteArray("{\"format\": \"1.0\", \"songs\": [") << "malformed JSON";
    QTest::newRow("newer format") << QByteArray("{\"format\": \"2.0\", \"songs\": []}") << "cannot read";
    // The JSON itself is well formed here, so the error has to come from checking the song, and
    // the message names it by its number.
    QTest::newRow("no tempo map")
        << QByteArray("{\"format\": \"1.0\", \"songs\": [{\"number\": \"1\", \"name\": \"A\", \"length\": 1920}]}")
        << "song 1 has no tempo map";
    QTest::newRow("no songs") << QByteArray("{\"format\": \"1.0\", \"songs\": []}") << "lists no songs";
    // The song is otherwise complete, with a length and a tempo map, so that the "../" in the
    // stem's path is what gets refused.
    QTest::newRow("stem outside the folder")
        << QByteArray("{\"format\": \"1.0\", \"songs\": [{\"number\": \"1\", \"length\": 1920, \"tempoMap\": "
                      "[{\"tick\": 0, \"bpm\": 90}], \"tracks\": [{\"id\": 1, \"audio\": \"../x.wav\"}]}]}")
        << "outside the show folder";
}

void PlayerRobustness::badShowFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    if (!content.isEmpty())
        WriteText(dir.filePath("show.json"), content);
    try {
        // The player is a temporary that nobody keeps: the construction has to throw. Reaching the
        // next line means that the bad file was accepted.
        RealTimePlayer(dir.path());
        QFAIL("no error");
    } catch (const kivo::player::ShowFileError& e) {
        // The message column is a part of the text, not the whole, so the wording around it can
        // change without breaking the rows.
        QVERIFY2(QString(e.what()).contains(message), e.what());
    }
}

// One log carries four separate problems, and the getters must sort them: the reversed vamp and
// the unknown song belong to the fixed-events notice, the tempo scale and the click edit to lists
// of their own.
void PlayerRobustness::changeLogWarnings()
{
    QTemporaryDir dir;
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(1, 2);
    CL::SongLog one("1");
    one.Add(CL::Vamp(3840, 1920, 1, 0));  // ends before it starts
    one.Add(CL::TempoScale(0, 1920, 2, 9.0));
    one.Add(CL::Click(1920, 3840, 3, 5)); // 5 clicks do not fit 4/4
    data.songs["1"] = one;
    // The show has no song 42, so these edits have nothing to apply to and must be reported.
    CL::SongLog ghost("42");
    ghost.Add(CL::Marker(0, "Lost", 1));
    data.songs["42"] = ghost;
    CL::ChangeLogFile::Write(dir.filePath("show-1.2.logdata").toStdString(), data);

    auto player = RealTimePlayer(dir.path());
    QCOMPARE(player->GetLogVersion(), std::string("1.2"));
    // Two entries: the vamp from 3840 to 1920, which gets swapped, and song 42.
    QCOMPARE(player->GetInvertedLoopEventCount(), 2);
    const QString inverted = QString::fromStdString(player->GetInvertedLoopEventDescription());
    QVERIFY2(inverted.contains("swapped") && inverted.contains("Song 42"), qPrintable(inverted));
    QVERIFY(!player->GetTempoScaleWarnings().empty());
    QVERIFY(!player->GetModifiedClickEditLog().empty());
    QVERIFY(QString::fromStdString(player->GetChangelogFilename()).endsWith("show-1.2.logdata"));

    // Saving writes the next file beside it and keeps the same editor.
    CL::Editor* editor = player->GetChangeLogEditor();
    const std::string saved = player->SaveChangelog(1, 3);
    QVERIFY(QFile::exists(QString::fromStdString(saved)));
    QVERIFY(QString::fromStdString(saved).endsWith("show-1.3.logdata"));
    // A bare file name is looked up in the show's folder. This goes back from the saved 1.3 to
    // 1.2.
    player->SetChangelogFilename("show-1.2.logdata");
    // The pointer was fetched before the save and the switch. It must stay the same, since a
    // caller may hold on to the editor across both.
    QCOMPARE(player->GetChangeLogEditor(), editor);
    QCOMPARE(player->GetLogVersion(), std::string("1.2"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, player->SetChangelogFilename("../elsewhere-1.0.logdata"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, player->LoadSong("77"));
    player->Shutdown();
}

// The told column lists text that the notice must contain; an empty list means that the log loads
// with nothing changed.
void PlayerRobustness::fixesAreTold_data()
{
    // Taken from the fixture so that the rows at the song's end stay exact: a cut ending at length
    // is accepted, while a marker at length + 1 is reported.
    const uint32_t length = FixtureShow().songs.at(0).length;
    QTest::addColumn<std::vector<cmn::KivoEvent>>("events");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("nothing to fix") << std::vector<cmn::KivoEvent>{CL::Marker(0, "a", 1), CL::Cut(960, length, 2, 0)}
                                    << QStringList();
    QTest::newRow("an id twice") << std::vector<cmn::KivoEvent>{CL::Marker(0, "a", 3), CL::Marker(960, "b", 3)}
                                 << QStringList{"Marker 3 has the id of another Marker"};
    // Id 0 counts as having no id.
    QTest::newRow("no id") << std::vector<cmn::KivoEvent>{CL::Marker(480, "a", 0)} << QStringList{"has no id"};
    QTest::newRow("a cut past the end") << std::vector<cmn::KivoEvent>{CL::Cut(960, length + 500, 1, 0)}
                                        << QStringList{"Cut 1 ends at tick"};
    QTest::newRow("a marker past the end") << std::vector<cmn::KivoEvent>{CL::Marker(length + 1, "late", 1)}
                                           << QStringList{"Marker 1 starts at tick", "it is not played"};
}

// Every change the player makes to a log it loads reaches the
// automatically-fixed notice, also when another file is switched to.
void PlayerRobustness::fixesAreTold()
{
    QFETCH(std::vector<cmn::KivoEvent>, events);
    QFETCH(QStringList, told);
    QTemporaryDir dir;
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(1, 0);
    CL::SongLog one("1");
    for (const cmn::KivoEvent& event : events)
        one.Add(event);
    data.songs["1"] = one;
    CL::ChangeLogFile::Write(dir.filePath("show-1.0.logdata").toStdString(), data);

    auto player = RealTimePlayer(dir.path());
    // The first pass checks what construction reported, the second what the switch to the same
    // file at the end of the first pass reported.
    for (int load = 0; load < 2; ++load) {
        // The rows have at most one fix. Still getting 1 on the second pass shows that a load
        // replaces the earlier notice and does not add to it.
        QCOMPARE(player->GetInvertedLoopEventCount(), told.isEmpty() ? 0 : 1);
        const QString description = QString::fromStdString(player->GetInvertedLoopEventDescription());
        for (const QString& part : told)
            QVERIFY2(description.contains("Song 1: ") && description.contains(part), qPrintable(description));
        player->SetChangelogFilename("show-1.0.logdata");
    }
    player->Shutdown();
}

// A log in a newer format stops the construction. It is not passed over the way a damaged one is
// when another log can be used.
void PlayerRobustness::newerChangeLogFails()
{
    QTemporaryDir dir;
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
    WriteText(dir.filePath("show-1.0.logdata"),
              "{\"format\": \"9.0\", \"version\": {\"major\": 1, \"minor\": 0}, \"songs\": []}");
    QVERIFY_THROWS_EXCEPTION(CL::ChangeLogVersionError, RealTimePlayer(dir.path()));
}

void PlayerRobustness::damagedNewestChangeLogIsSkipped_data()
{
    QTest::addColumn<QByteArray>("newest");
    QTest::addColumn<QString>("reason");
    QTest::newRow("other JSON") << QByteArray(R"({"kind": "settings", "values": [1, 2, 3, 4, 50]})")
                                << "it has no format";
    // The reason is just the file name in this row and the next, so the JSON parser's own wording
    // is not pinned down.
    QTest::newRow("truncated") << QByteArray(R"({"format": "1.0", "version": {"major": 200)") << "zz-200.0.logdata";
    // Unlike in badShowFile, empty content still creates a file here, of zero bytes.
    QTest::newRow("empty") << QByteArray() << "zz-200.0.logdata";
}

// The player must fall back to the older log that it can read and say which one it left out and
// why.
void PlayerRobustness::damagedNewestChangeLogIsSkipped()
{
    QFETCH(QByteArray, newest);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
    CL::ChangeLogData data;
    data.version = cmn::KIVOVersion(1, 4);
    CL::ChangeLogFile::Write(dir.filePath("show-1.4.logdata").toStdString(), data);
    // This name comes last both by its version, 200.0 against 1.4, and alphabetically, so the
    // damaged file is the first choice under either order.
    WriteText(dir.filePath("zz-200.0.logdata"), newest);

    auto player = RealTimePlayer(dir.path());
    QCOMPARE(player->GetLogVersion(), std::string("1.4"));
    QVERIFY(QString::fromStdString(player->GetChangelogFilename()).endsWith("show-1.4.logdata"));
    const QString warnings = QString::fromStdString(player->GetChangeLogWarnings());
    QVERIFY2(warnings.contains("\"zz-200.0.logdata\" was skipped") && warnings.contains(reason),
             qPrintable(warnings));
    player->Shutdown();
}

// With no readable log to fall back on, the player must not start as if there were no edits:
// construction throws, and the error names the file.
void PlayerRobustness::onlyDamagedChangeLogsFail()
{
    QTemporaryDir dir;
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
    WriteText(dir.filePath("show-1.0.logdata"), "{\"format\": \"1.0\"");
    try {
        RealTimePlayer(dir.path());
        QFAIL("no error");
    } catch (const CL::ChangeLogFileError& e) {
        QVERIFY2(QString(e.what()).contains("show-1.0.logdata"), e.what());
    }
}

// Four threads call one player with no locking of their own, so the player has to do the ordering.
// Afterwards it must still play and shut down.
void PlayerRobustness::callsFromManyThreads()
{
    QTemporaryDir dir;
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
    auto player = RealTimePlayer(dir.path());
    EventLog log;
    std::atomic<bool> go{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            int i = 0;
            while (go) {
                // The offset t starts the threads on different calls: thread 0 begins with Play,
                // thread 3 with the getters. From there each goes round the seven cases.
                switch ((i++ + t) % 7) {
                case 0: player->Play(); break;
                // i has already been incremented by the switch: thread 0 gets here first with i at
                // 2 and seeks to 194. The remainder keeps the target below 7000.
                case 1: player->Seek(static_cast<uint32_t>(i * 97 % 7000)); break;
                case 2: player->Pause(false); break;
                case 3: (void)player->GetTickIndex(); (void)player->GetBarString(1000); break;
                case 4: player->Continue(); break;
                case 5: player->SetTempoScale(1.0 + (i % 3) * 0.1); player->UpdateOnce(); break;
                default: player->LoadNewChangeLog(); break;
                }
            }
        });
    QTest::qWait(400);
    go = false;
    // The threads hold references to player and go, so they must be joined before this function
    // may return.
    for (auto& th : threads)
        th.join();
    player->Play();
    QVERIFY(player->GetIsPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(log.Count(13) > 0, 2000);
    player->Shutdown();
    // Shutdown may be called again on a player that is already shut down.
    player->Shutdown();
}

// A fade cut off by shutdown never reports that it is done: of its 5 s just about 50 ms have
// passed.
void PlayerRobustness::shutdownWhileFading()
{
    QTemporaryDir dir;
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
    auto player = RealTimePlayer(dir.path());
    std::atomic<int> done{0};
    player->Play();
    player->Fade([&] { ++done; }, 5.0f);
    QTest::qWait(50);
    player->Shutdown();
    player->Shutdown();
    // Destroyed here and not at the end of the scope, so that the count below also covers the
    // destructor.
    player.reset();
    QCOMPARE(done.load(), 0);
}

void PlayerRobustness::showFileRoundTrip()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("show.json").toStdString();
    kivo::player::ShowData show = FixtureShow();
    show.songs[1].tracks[0].audioFile = "stems/2/piano.wav";
    // Not one of the fixture's own values as far as this test relies on it: it is set here so that
    // the output paths have something to carry through the file.
    show.outputPaths = {{"p1", "Main", "", ""}};
    kivo::player::ShowFile::Write(path, show);
    const kivo::player::ShowData back = kivo::player::ShowFile::Read(path);
    QCOMPARE(back.songs.size(), size_t(3));
    QCOMPARE(back.songs[1].startTick, 480u);
    QCOMPARE(back.songs[1].tracks[0].audioFile, std::string("stems/2/piano.wav"));
    QCOMPARE(back.songs[0].pages[1].tick, 3840u);
    QCOMPARE(back.outputPaths.front().name, std::string("Main"));
}

// Events with id 21 carry the output level, on a scale that must not go above 1000.
void PlayerRobustness::levelFollowsTheClick()
{
    QTemporaryDir dir;
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
    auto player = RealTimePlayer(dir.path());
    EventLog log;
    player->Play();
    // Goes through the whole log again on each poll, as the QTRY macro evaluates its expression
    // repeatedly.
    auto loudest = [&] {
        int most = 0;
        for (const auto& e : log.Entries())
            if (e.id == 21)
                most = std::max(most, e.value);
        return most;
    };
    QTRY_VERIFY_WITH_TIMEOUT(loudest() > 100, 3000);
    QVERIFY(loudest() <= 1000);
    // Marks the place in the log before Stop, so that a zero level from earlier in the playback
    // cannot pass for the silence after it.
    const size_t before = log.Entries().size();
    player->Stop();
    auto silentAfterStop = [&] {
        const auto entries = log.Entries();
        for (size_t i = before; i < entries.size(); ++i)
            if (entries[i].id == 21 && entries[i].value == 0)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(silentAfterStop(), 2000);
    player->Shutdown();
}

// The player is deleted by a callback that it is itself running, so its thread cannot be joined
// from there and has to finish on its own afterwards.
void PlayerRobustness::destroyedFromItsOwnCallback()
{
    QTemporaryDir dir;
    kivo::player::ShowFile::Write(dir.filePath("show.json").toStdString(), FixtureShow());
    std::mutex mutex;
    std::unique_ptr<kivo::Pellora2Interface> player = RealTimePlayer(dir.path());
    std::atomic<bool> destroyed{false};
    notify::EventObserver observer;
    observer.SetCallbackFunc(
        [&](int id, int, const char*, void*) {
            // Reacts to the first start of playback alone; once the player is gone there is
            // nothing left to reset.
            if (id != 0 || destroyed)
                return;
            // The player's own thread, inside its own callback, with audio running.
            std::lock_guard<std::mutex> guard(mutex);
            player.reset();
            destroyed = true;
        },
        nullptr);
    observer.Register(notify::PlayerEventKind::PlaybackStarted, static_cast<int>(notify::PlayerEventKind::PlaybackStarted));
    // Waits until the thread has been counted. Without this, the final check for 0 could be met by
    // a thread that had not started yet.
    QTRY_VERIFY_WITH_TIMEOUT(kivo::player::Engine::RunningThreads() == 1, 2000);
    {
        // The callback can fire while Play is still running. As it takes the same mutex before the
        // reset, the player lives until Play has returned.
        std::lock_guard<std::mutex> guard(mutex);
        player->Play();
    }
    QTRY_VERIFY_WITH_TIMEOUT(destroyed.load(), 3000);
    // The thread ends without touching the freed engine (the sanitizers watch).
    QTRY_COMPARE_WITH_TIMEOUT(kivo::player::Engine::RunningThreads(), 0, 3000);
}

QTEST_GUILESS_MAIN(PlayerRobustness)
#include "tst_player_robustness.moc"
