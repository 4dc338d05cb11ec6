/*
 * Tests how the player learns a MIDI message for a command, drops it again when learning is
 * cancelled, and reads it back from the data folder. Two tests build a PlayerRig and then open a
 * second player on the rig's folder, so they see what a restart would find. The remaining test
 * uses no rig and sends notes through a real ALSA port, so it is skipped on machines that have no
 * sequencer. Commands are learned first and triggered by the same message afterwards, and the
 * checks wait for the player to catch up before they look at its state.
 */
#include "player_fixture.h"

#include "kivo_player_core/midi_input.h"
#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/show_file.h"

#include <rtmidi/RtMidi.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

namespace mc = midi_commands;

namespace {

// Note on, channel 2, note 60.
const std::vector<uint8_t> kNote{0x91, 60, 100};

// Leaves the rig with command bound to message. It returns false when the clock does not settle or
// no binding appears, so callers wrap it in QVERIFY. The MIDI source must have been chosen first.
bool Learn(PlayerRig& rig, uint8_t command, const std::vector<uint8_t>& message)
{
    rig.player->LearnMidiCommand(command);
    rig.midi->Send(message);
    return rig.clock->Settle() && rig.clock->Settle() && rig.player->GetLearnedCommands().count(command) == 1;
}

bool SequencerOpens()
{
    // Opened for reading and writing without blocking, and closed at once. The answer lets the
    // test skip before it creates any RtMidi object.
    const int fd = ::open("/dev/snd/seq", O_RDWR | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

// The slots ending in _data fill the table for the slot of the same name, which then runs once for
// each row.
class PlayerMidi : public QObject
{
    Q_OBJECT

private slots:
    void cancelledLearningDropsTheBinding_data();
    void cancelledLearningDropsTheBinding();
    void realSequencerPortIsLearnedAndDrivesTheTransport();
    void commandsFileIsCapped_data();
    void commandsFileIsCapped();
};

void PlayerMidi::cancelledLearningDropsTheBinding_data()
{
    QTest::addColumn<int>("second");
    // The second request: the same command again, or another command, which
    // cancels the first one's learning as well.
    QTest::newRow("asked again") << int(mc::Play);
    QTest::newRow("another command asked") << int(mc::Stop);
}

void PlayerMidi::cancelledLearningDropsTheBinding()
{
    QFETCH(int, second);
    PlayerRig rig;
    rig.player->SetMidiSource(0);
    QVERIFY(Learn(rig, mc::Play, kNote));

    rig.log.Clear();
    // This starts learning for a command that already has a binding, and the next request cancels
    // it. The cancelled command must end up with no binding at all, not with its old one.
    rig.player->LearnMidiCommand(mc::Play);
    rig.player->LearnMidiCommand(static_cast<uint8_t>(second));
    QVERIFY(rig.clock->Settle());
    // Of the two kinds only a single 17 carrying Play may appear. Kind 16 is what the sequencer
    // test waits for after a successful learn, so its absence shows nothing was learned here.
    QCOMPARE(QString::fromStdString(rig.log.Format({16, 17})), QString("17:%1").arg(int(mc::Play)));
    QVERIFY(!rig.player->IsMidiCommandLearning(mc::Play));
    QCOMPARE(rig.player->GetLearnedCommands().count(mc::Play), size_t(0));

    // The old message fires nothing now, and a new player of the same data
    // folder has no binding for it either.
    if (second != mc::Play)
        rig.player->LearnMidiCommand(static_cast<uint8_t>(second)); // cancels the other learning
    // No command is learning by now, so the note can only act through a binding. In the Stop row
    // the extra request above is needed for that, or this note would be learned for Stop.
    rig.midi->Send(kNote);
    QVERIFY(rig.clock->Settle());
    QVERIFY(rig.clock->Settle());
    QVERIFY(!rig.player->GetIsPlaying());

    // The second player gets its own outputs and inputs but shares the folder, so whatever it
    // knows about Play must have come from disk.
    kivo::player::PlayerOptions options;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
    options.midi = std::make_unique<FakeMidi>();
    const std::string dir = rig.folder.path().toStdString();
    kivo::Pellora2Interface reopened(dir, dir, nullptr, std::move(options));
    QCOMPARE(reopened.GetLearnedCommands().count(mc::Play), size_t(0));
}

// The machine's own MIDI system: a virtual output port of this test is one
// of the player's sources; a note through it is learned and then plays.
void PlayerMidi::realSequencerPortIsLearnedAndDrivesTheTransport()
{
    // QSKIP returns from the test, so nothing below runs without a sequencer.
    if (!SequencerOpens())
        QSKIP("No ALSA sequencer: /dev/snd/seq cannot be opened here (as in containers).");

    std::unique_ptr<RtMidiOut> out;
    // RtMidi reports failure by throwing. Without this catch, a sequencer that cannot make virtual
    // ports would fail the test instead of skipping it.
    try {
        out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Player Test");
        out->openVirtualPort("Player Test Keys");
    } catch (const RtMidiError& e) {
        QSKIP(qPrintable(QString("The ALSA sequencer has no virtual ports: ") + QString::fromStdString(e.getMessage())));
    }

    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    // The show has to be in the folder before the player is constructed on it.
    kivo::player::ShowFile::Write(dir + "/show.json", FixtureShow());
    kivo::player::PlayerOptions options;
    // Unlike the other tests, this one leaves options.midi unset, so the player uses the system's
    // MIDI input and can see the virtual port.
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
    kivo::Pellora2Interface player(dir, dir, nullptr, std::move(options));
    EventLog log;

    int index = -1;
    // The lambda is called afresh on each retry, because the new port may take a moment to show up
    // among the sources. The name is matched as a substring, so text the system puts around it
    // does no harm.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto sources = player.GetMidiSources();
            for (size_t i = 0; i < sources.size(); ++i)
                if (sources[i].GetSourceName().find("Player Test Keys") != std::string::npos)
                    index = static_cast<int>(i);
            return index >= 0;
        }(),
        5000);
    player.SetMidiSource(static_cast<uint8_t>(index));

    player.LearnMidiCommand(mc::Play);
    const std::vector<unsigned char> note{0x93, 62, 90};
    out->sendMessage(&note);
    QTRY_COMPARE_WITH_TIMEOUT(log.Count(16), 1, 5000);
    const auto learned = player.GetLearnedCommands().at(mc::Play);
    // The first byte 0x93 is split into the message type 0x90 and the zero-based channel 3. The
    // velocity of 90 is not compared.
    QCOMPARE(learned.status, uint8_t(0x90));
    QCOMPARE(learned.channel, uint8_t(3));
    QCOMPARE(learned.note, uint8_t(62));

    // The note that was learned must not also start playback; only the next one may.
    QVERIFY(!player.GetIsPlaying());
    out->sendMessage(&note);
    QTRY_VERIFY_WITH_TIMEOUT(player.GetIsPlaying(), 5000);
    player.Shutdown();
}

void PlayerMidi::commandsFileIsCapped_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("logged");
    // An empty third column means the log is not checked for that row.
    QTest::newRow("at the cap") << "at" << true << QString();
    QTest::newRow("past the cap") << "past" << false << "is larger than 1048576 bytes";
    QTest::newRow("named pipe") << "fifo" << false << "is not a file";
}

// A commands file past its cap or not a file is not read (a named pipe would
// block the player's start): nothing is learned, and the log says why.
void PlayerMidi::commandsFileIsCapped()
{
    QFETCH(QString, kind);
    QFETCH(bool, read);
    QFETCH(QString, logged);
    PlayerRig rig;
    const QString path = rig.folder.filePath(QStringLiteral("midi_commands.json"));
    // mkfifo fails if the path already exists, so a file left there has to go first.
    QFile::remove(path);
    if (kind == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        // Status 144 is 0x90, so this is the same kind of binding as the one learned through the
        // sequencer.
        QByteArray json = QStringLiteral("{\"format\":1,\"commands\":[{\"command\":%1,\"status\":144,"
                                         "\"channel\":3,\"note\":62}]}")
                              .arg(int(mc::Play))
                              .toUtf8();
        // Trailing spaces keep the JSON valid at any length, so size alone decides. The file is
        // padded to exactly 1048576 bytes at the cap and 1048577 past it.
        json.append(QByteArray(1024 * 1024 - json.size() + (kind == "past" ? 1 : 0), ' '));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(json), json.size());
    }
    kivo::player::PlayerOptions options;
    options.audio = std::make_unique<kivo::player::NullAudioOutput>(false);
    options.midi = std::make_unique<FakeMidi>();
    const std::string dir = rig.folder.path().toStdString();
    std::ostringstream log;
    // The player's messages are caught from std::cerr. The old buffer is put back before the first
    // check that could return early, since log dies with this function.
    std::streambuf* const previous = std::cerr.rdbuf(log.rdbuf());
    std::unique_ptr<kivo::Pellora2Interface> reopened;
    // With a reader held in the pipe's open, a writer lets it go.
    std::thread release([&] {
        if (kind != "fifo")
            return;
        // Three seconds is longer than the two allowed below, so a start that blocks on the pipe
        // fails the time check instead of hanging. O_NONBLOCK makes the writer's own open fail at
        // once when nobody is reading.
        QThread::msleep(3000);
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    });
    QElapsedTimer opening;
    opening.start();
    reopened = std::make_unique<kivo::Pellora2Interface>(dir, dir, nullptr, std::move(options));
    const qint64 openMs = opening.elapsed();
    std::cerr.rdbuf(previous);
    // Joined before any check, because destroying a thread that is still joinable ends the
    // program. The pipe row therefore takes three seconds even when it passes.
    release.join();
    QVERIFY2(openMs < 2000, QByteArray::number(openMs).constData());
    QCOMPARE(reopened->GetLearnedCommands().count(mc::Play), size_t(read ? 1 : 0));
    if (!logged.isEmpty())
        QVERIFY2(QString::fromStdString(log.str()).contains(logged), log.str().c_str());
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(PlayerMidi)
#include "tst_player_midi.moc"
