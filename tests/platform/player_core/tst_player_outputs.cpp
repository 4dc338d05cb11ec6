// Output paths on devices of their own: an effect plays on its path's
// device and nowhere else while music and click stay on the main one, the
// devices keep together however their crystals run without a seam in a
// sustained sound, a device opens at the
// main output's rate, a missing device falls back to the main output with
// one warning and is used once it is back, the callbacks never allocate,
// and shutdown with every device pulling is clean.
#include "allocation_counter.h"
#include "audio_rig.h"
#include "output_rig.h"

#include "kivo_player_core/engine.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/output_path.h"

#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>

using namespace kivo::player;
using namespace audio_rig;

namespace {

// That is 480 ticks a beat, so a bar of 1920 ticks lasts 2 s. At another tempo the figure scales
// with it: 110 BPM gives 880 ticks a second.
constexpr double ticksPerSecond = 960.0; // 120 BPM
// Frames per pull, and also the largest distance in frames the tests allow between the two
// devices.
constexpr unsigned buffer = 512;

// An empty path leaves the effect on the main output.
SoundEffectData Effect(std::string name, std::string file, std::string path)
{
    SoundEffectData e;
    e.name = std::move(name);
    e.audioFile = std::move(file);
    e.outputPath = std::move(path);
    return e;
}

// Events on the same tick are told apart by their id, so each event in a list gets its own.
EventPtr Point(uint32_t tick, uint32_t id, const std::string& name)
{
    return std::make_shared<CL::Sfx>(tick, id, CL::SfxProperties(name));
}

// A show whose effects the test routes: "fx" and "other" are the change
// log's paths, "Second" the device the test pulls besides the main one.
struct OutputsRig
{
    // Writes a 1000 Hz bell and a 300 Hz gong of the same length into the show's folder. The
    // second device exists from here on but is missing to the player until a test calls
    // SetPresent, and its rate equals the main one unless a test passes another.
    OutputsRig(std::vector<SongData> songs, std::vector<EventPtr> events, std::vector<SoundEffectData> effects,
               double effectSeconds, unsigned secondRate = rate)
        : rig(std::move(songs), events,
              [effectSeconds](const QTemporaryDir& dir) {
                  WriteTone(dir.filePath("bell.wav"), 1000.0, effectSeconds);
                  WriteTone(dir.filePath("gong.wav"), 300.0, effectSeconds);
              },
              {}, std::move(effects), [this](PlayerOptions& o) { o.pathOutputs = devices.Factory(); })
    {
        // Clicks would count as onsets and as peaks, so they are silent unless a test turns them
        // on.
        rig.player->SetClickVolume(0);
        main.output = rig.out;
        second.output = &devices.Device("Second", secondRate);
    }
    // The player stops here, before the members are destroyed, so it never outlives the devices or
    // the log. The shutdown test has already called Shutdown by then, so a second call must be
    // harmless.
    ~OutputsRig() { rig.player->Shutdown(); }

    // Both devices run before anything plays, as real ones do.
    bool Prime() { return PullTogether(*rig.clock, {&main, &second}, 1.0 * buffer / rate); }
    // Plays from the song's start for seconds; returns the clock time the
    // song's start is heard at (the ring and one buffer after Play).
    double Play(double seconds, bool& ok)
    {
        // Taken before Play is called, since pulling moves the clock on. Clearing both recordings
        // drops what Prime played, so the onsets found later belong to this run. The result of
        // pulling goes out through ok, because the return value is the start time.
        const double start = rig.clock->NowNs() * 1e-9 + 3.0 * buffer / rate;
        main.played = {};
        second.played = {};
        rig.player->Play();
        ok = PullTogether(*rig.clock, {&main, &second}, seconds);
        return start;
    }

    EventLog log;
    // Must stay above rig: rig's constructor calls devices.Factory(), which needs devices to be
    // constructed already. Being destroyed in reverse order, devices also outlives the player.
    PulledDevices devices;
    AudioRig rig;
    PulledDevice main;
    PulledDevice second;
};

// Gives frame indexes into the left channel, which is what SecondsAt takes to place them on the
// clock.
std::vector<size_t> OnsetsOf(const Played& p)
{
    return Onsets(Left(p.stereo, 0));
}

} // namespace

// Most tests share one order of steps. They note the count of effect files read, build the rig,
// make the second device present, add the paths, and load the song, which is when paths and
// devices take effect. Then they wait for the effect files, prime both devices and play. An effect
// whose file had not been read yet could be missed, and a device made present after the load would
// not be used until the next one.
class PlayerOutputs : public QObject
{
    Q_OBJECT
private slots:
    // Qt then uses separate test locations for its standard paths, which keeps the user's own
    // settings and data out of the tests.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void effectPlaysOnItsPath_data();
    void effectPlaysOnItsPath();
    void musicAndClickStayOnMain();
    void devicesKeepTogether_data();
    void devicesKeepTogether();
    void sustainedToneStaysSmooth_data();
    void sustainedToneStaysSmooth();
    void loudPathIsNotClipped();
    void missingDeviceFallsBackOnce();
    void secondDeviceAtTheMainRate_data();
    void secondDeviceAtTheMainRate();
    void callbacksNeverAllocate();
    void shutdownWhileDevicesPull();
};

void PlayerOutputs::effectPlaysOnItsPath_data()
{
    QTest::addColumn<QString>("effectPath");
    QTest::addColumn<QString>("logDevice");
    QTest::addColumn<QString>("machineDevice");
    QTest::addColumn<bool>("onSecond");
    QTest::newRow("the log's device") << "fx" << "Second" << "" << true;
    QTest::newRow("this machine's device") << "fx" << "" << "Second" << true;
    // The log names a device that is never made present, so the effect can only reach the second
    // device through this machine's choice.
    QTest::newRow("this machine's choice wins") << "fx" << "Gone" << "Second" << true;
    // The dash is this table's own mark for choosing the main output. An empty cell means that no
    // choice is made on this machine.
    QTest::newRow("this machine's main output wins") << "fx" << "Second" << "-" << false;
    QTest::newRow("a path on no device") << "other" << "" << "" << false;
    QTest::newRow("a path the log lacks") << "nowhere" << "Second" << "" << false;
}

void PlayerOutputs::effectPlaysOnItsPath()
{
    QFETCH(QString, effectPath);
    QFETCH(QString, logDevice);
    QFETCH(QString, machineDevice);
    QFETCH(bool, onSecond);
    // The count runs on across all tests in the process, so EffectsRead compares against the value
    // from before this rig was built.
    const uint64_t read = Engine::EffectFilesDone();
    // At a tempo whose bars fall between render blocks.
    OutputsRig r({Song("1", 110.0, 8, "")}, {Point(4 * 1920, 1, "Bell")},
                 {Effect("Bell", "bell.wav", effectPath.toStdString())}, 1.0);
    r.devices.SetPresent("Second", true);
    kivo::Pellora2Interface& p = *r.rig.player;
    p.onAddOutputhPath(CL::OutputPath("fx", "Effects", logDevice.toStdString(), logDevice.toStdString()));
    p.onAddOutputhPath(CL::OutputPath("other", "Other", "", ""));
    // An empty device name is a choice in itself: it puts the path on the main output even though
    // the log names a device.
    if (machineDevice == "-")
        p.SetOutputPathDevice("fx", "");
    else if (!machineDevice.isEmpty())
        p.SetOutputPathDevice("fx", machineDevice.toStdString());
    p.LoadSong("1"); // paths follow at a song load
    QVERIFY(EffectsRead(read, 1));
    QVERIFY(r.Prime());

    bool ok = false;
    // Bar 5 starts at tick 7680, and at 880 ticks a second that is about 8.727 s. The extra second
    // leaves room for the whole effect.
    const double bar5 = 4 * 1920 / (ticksPerSecond * 110.0 / 120.0);
    const double start = r.Play(bar5 + 1.0, ok);
    QVERIFY(ok);
    const Played& on = onSecond ? r.second.played : r.main.played;
    const Played& off = onSecond ? r.main.played : r.second.played;
    const std::vector<size_t> onsets = OnsetsOf(on);
    QCOMPARE(onsets.size(), size_t(1));
    // Onset time on the clock, less the start of the song and the bar's offset, in milliseconds. A
    // negative value means the effect came early.
    const double error = (on.SecondsAt(onsets[0], 1.0, rate) - start - bar5) * 1000.0;
    QVERIFY2(std::fabs(error) <= 1.0, qPrintable(QString("onset %1 ms off its tick").arg(error)));
    QVERIFY2(Peak(off.stereo) < 0.001f, qPrintable(QString::number(Peak(off.stereo))));
    // Only the row whose log names the missing device may warn. The row with an unknown path has
    // to fall back to the main output silently.
    QVERIFY(Warnings(r.log).empty() || logDevice == "Gone");
}

void PlayerOutputs::musicAndClickStayOnMain()
{
    OutputsRig r({Song("1", 120.0, 4, "tone.wav")}, {}, {}, 0.1);
    r.devices.SetPresent("Second", true);
    kivo::Pellora2Interface& p = *r.rig.player;
    p.onAddOutputhPath(CL::OutputPath("fx", "Effects", "Second", "Second"));
    p.LoadSong("1");
    // The rig turned the click off, so it has to be turned on again for this test to say anything
    // about it.
    p.SetClickVolume(100);
    QVERIFY(r.Prime());
    bool ok = false;
    r.Play(2.0, ok);
    QVERIFY(ok);
    // Shows that the device was running. Without this check, the silence below could just mean
    // that it was never opened.
    QVERIFY(r.second.output->Started());
    QVERIFY2(Peak(r.main.played.stereo) > 0.3f, qPrintable(QString::number(Peak(r.main.played.stereo))));
    QCOMPARE(Peak(r.second.played.stereo), 0.0f);
}

void PlayerOutputs::devicesKeepTogether_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<QList<int>>("buffers");
    QTest::addColumn<int>("latency"); // the second device's own, in frames
    // Left uncorrected, a crystal 0.1 % off would be 28 ms out by the last effect at 28 s. At
    // 48000 Hz that is 1344 frames, far beyond the 512 allowed.
    QTest::newRow("second crystal fast") << 1.001 << QList<int>{512} << 0;
    QTest::newRow("second crystal slow") << 0.999 << QList<int>{512} << 0;
    QTest::newRow("irregular buffers") << 1.0 << QList<int>{256, 700, 128, 512, 333, 64} << 0;
    QTest::newRow("irregular buffers, fast") << 1.001 << QList<int>{480, 96, 600, 200} << 0;
    QTest::newRow("second device's latency") << 1.0 << QList<int>{512} << 900;
}

void PlayerOutputs::devicesKeepTogether()
{
    QFETCH(double, speed);
    QFETCH(QList<int>, buffers);
    QFETCH(int, latency);
    // A short effect on each device on every bar, at the same tick.
    std::vector<EventPtr> events;
    const uint32_t bars = 15;
    for (uint32_t bar = 1; bar < bars; ++bar) {
        // Ids 2 * bar and 2 * bar + 1 never collide: bar 1 uses 2 and 3, bar 2 uses 4 and 5. The
        // bell goes to the second device and the gong to the main one.
        events.push_back(Point(bar * 1920, 2 * bar, "Bell"));
        events.push_back(Point(bar * 1920, 2 * bar + 1, "Gong"));
    }
    const uint64_t read = Engine::EffectFilesDone();
    // At 0.05 s each effect is over long before the next bar, so every bar gives one clean onset
    // on each device.
    OutputsRig r({Song("1", 120.0, bars, "")}, events,
                 {Effect("Bell", "bell.wav", "fx"), Effect("Gong", "gong.wav", "")}, 0.05);
    r.devices.SetPresent("Second", true);
    r.second.output->latencyFrames = static_cast<unsigned>(latency);
    r.rig.player->onAddOutputhPath(CL::OutputPath("fx", "Effects", "Second", "Second"));
    r.rig.player->LoadSong("1");
    r.second.speed = speed;
    r.second.buffers.assign(buffers.begin(), buffers.end());
    QVERIFY(EffectsRead(read, 2));
    QVERIFY(r.Prime());
    bool ok = false;
    // 15 bars last 30 s, and the run stops at 29 s. The last effects start at 28 s, so they are
    // heard in full and the song's end is not reached.
    r.Play((bars - 0.5) * 2.0, ok);
    QVERIFY(ok);

    // Where each effect is heard from its device, on the clock.
    const std::vector<size_t> onMain = OnsetsOf(r.main.played);
    const std::vector<size_t> onSecond = OnsetsOf(r.second.played);
    // There is no effect at the song's start, so 14 are expected. Both counts are checked first
    // because the loop below indexes the two lists in step.
    QCOMPARE(onMain.size(), size_t(bars - 1));
    QCOMPARE(onSecond.size(), size_t(bars - 1));
    double worst = 0;
    for (size_t i = 0; i < onMain.size(); ++i) {
        // The second device's own latency is added in seconds of its own clock, hence the division
        // by its speed. With 900 frames of latency, its samples must be handed over that much
        // earlier for both sounds to be heard together.
        const double apart = (r.second.played.SecondsAt(onSecond[i], speed, rate) + latency / (rate * speed)
                              - r.main.played.SecondsAt(onMain[i], 1.0, rate)) * rate;
        worst = std::max(worst, std::fabs(apart));
        QVERIFY2(std::fabs(apart) <= buffer, qPrintable(QString("bar %1: %2 frames apart").arg(i + 1).arg(apart)));
    }
    // Printed on success too, so a slow loss of margin is visible before the limit is broken.
    qInfo("at most %.1f frames apart", worst);
}

void PlayerOutputs::sustainedToneStaysSmooth_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("stall"); // seconds the second device stops pulling for, mid-tone
    QTest::newRow("second crystal fast") << 1.001 << 0.0;
    QTest::newRow("second crystal slow") << 0.999 << 0.0;
    QTest::newRow("second device stalls") << 1.0 << 0.05;
}

void PlayerOutputs::sustainedToneStaysSmooth()
{
    QFETCH(double, speed);
    QFETCH(double, stall);
    // A long tone on each device from bar 1, ending together.
    const double toneSeconds = 14.0;
    const double toneHz = 1000.0;
    const uint64_t read = Engine::EffectFilesDone();
    // The bell on the second device is the tone under test. The gong on the main one starts and
    // stops with it and serves as the reference at the end.
    OutputsRig r({Song("1", 120.0, 10, "")}, {Point(1920, 1, "Bell"), Point(1920, 2, "Gong")},
                 {Effect("Bell", "bell.wav", "fx"), Effect("Gong", "gong.wav", "")}, toneSeconds);
    r.devices.SetPresent("Second", true);
    r.rig.player->onAddOutputhPath(CL::OutputPath("fx", "Effects", "Second", "Second"));
    r.rig.player->LoadSong("1");
    r.second.speed = speed;
    QVERIFY(EffectsRead(read, 2));
    QVERIFY(r.Prime());
    bool ok = false;
    // One bar of 2 s before the tone, 14 s of tone and half a second of silence make 16.5 s, which
    // is inside the song's 20 s.
    const double total = 2.0 + toneSeconds + 0.5;
    r.Play(stall > 0 ? total / 2 : total, ok);
    QVERIFY(ok);
    // Samples are interleaved stereo, so half their number is the frame at which the second device
    // goes on after a stall. It is only used when there is one.
    const size_t resumed = r.second.played.stereo.size() / 2;
    if (stall > 0) {
        // Only the main device is pulled here while the clock runs on. The three stretches are
        // 8.25, 0.05 and 8.2 s, so the total stays 16.5 s.
        QVERIFY(PullTogether(*r.rig.clock, {&r.main}, stall));
        QVERIFY(PullTogether(*r.rig.clock, {&r.main, &r.second}, total / 2 - stall));
    }

    // Finds the first and last sample above 0.01. For silence it returns the length and 0, so last
    // is not past first and the next check fails before any iterator is formed from them.
    auto loud = [](const std::vector<float>& x) {
        std::pair<size_t, size_t> span{x.size(), 0};
        for (size_t i = 0; i < x.size(); ++i)
            if (std::fabs(x[i]) > 0.01f)
                span = {std::min(span.first, i), i};
        return span;
    };
    const std::vector<float> tone = Left(r.second.played.stereo, 0);
    const auto [first, last] = loud(tone);
    QVERIFY(last > first + static_cast<size_t>(toneSeconds * rate / 2));
    // Its middle, away from where it starts and stops.
    const std::vector<float> middle(tone.begin() + first + rate / 100, tone.begin() + last - rate / 100);
    // Neighbouring samples of a sine differ by at most 2 * sin(pi * f / rate) times its peak. For
    // 1000 Hz at 48000 Hz that is about 0.131, and with a fifth added about 0.157. A sudden jump
    // in the waveform goes beyond this. The check also runs across a stall, so the device must
    // come back without a click.
    const float largestStep = Peak(middle) * static_cast<float>(2.0 * std::sin(M_PI * toneHz / rate)) * 1.2f;
    for (size_t i = 1; i < middle.size(); ++i)
        QVERIFY2(std::fabs(middle[i] - middle[i - 1]) <= largestStep,
                 qPrintable(QString("a step of %1 at %2 s (the tone's own at most %3)")
                                .arg(std::fabs(middle[i] - middle[i - 1]))
                                .arg((first + rate / 100 + i) / double(rate))
                                .arg(largestStep)));
    // Windows of 10 ms hold about ten cycles of the tone, so a short change of pitch shows up
    // instead of being averaged away.
    const size_t window = rate / 100;
    for (size_t at = 0; at + window <= middle.size(); at += window) {
        // Where a stalled device plays on, the tone is faded over the skip.
        const size_t from = first + rate / 100 + at;
        // Leaves out windows that start less than two windows before the resume point or less than
        // one after it, where the fade would upset the count of zero crossings.
        if (stall > 0 && from < resumed + window && resumed < from + 2 * window)
            continue;
        const std::vector<float> part(middle.begin() + at, middle.begin() + at + window);
        // The recording holds samples as they were handed over, and a fast device plays them
        // faster. At a speed of 1.001 a tone recorded at 999 Hz is heard at about 1000 Hz. The
        // limit of 0.5 % allows 5 Hz either way.
        const double heard = ZeroCrossingHz(part) * speed;
        QVERIFY2(std::fabs(heard / toneHz - 1.0) <= 0.005,
                 qPrintable(QString("%1 Hz at %2 s").arg(heard).arg((first + rate / 100 + at) / double(rate))));
    }
    // Where the two tones stop, on the clock.
    const size_t mainLast = loud(Left(r.main.played.stereo, 0)).second;
    // Both tones have the same length and start on the same tick, so their ends show whether the
    // devices were still together after 14 s, or had caught up after the stall.
    const double apart = (r.second.played.SecondsAt(last, speed, rate) - r.main.played.SecondsAt(mainLast, 1.0, rate))
                         * rate;
    QVERIFY2(std::fabs(apart) <= buffer, qPrintable(QString("%1 frames apart at the end").arg(apart)));
    qInfo("%.1f frames apart at the end", apart);
}

// Two effects on one path at twice the volume add up to four times a
// tone's level on its device, which plays them loud but off its rails.
void PlayerOutputs::loudPathIsNotClipped()
{
    const uint64_t read = Engine::EffectFilesDone();
    OutputsRig r({Song("1", 120.0, 10, "")}, {Point(1920, 1, "Bell"), Point(1920, 2, "Gong")},
                 {Effect("Bell", "bell.wav", "fx"), Effect("Gong", "gong.wav", "fx")}, 2.0);
    r.devices.SetPresent("Second", true);
    r.rig.player->onAddOutputhPath(CL::OutputPath("fx", "Effects", "Second", "Second"));
    r.rig.player->LoadSong("1");
    // Set after the load and before playing, so both effects are at double volume from their first
    // sample.
    r.rig.player->SetVolume(2.0, kivo_audio::Linear);
    QVERIFY(EffectsRead(read, 2));
    QVERIFY(r.Prime());
    bool ok = false;
    r.Play(4.5, ok);
    QVERIFY(ok);
    const std::vector<float>& played = r.second.played.stereo;
    // The two checks work as a pair: the first rules out passing by being quiet, the second rules
    // out samples stuck at full scale.
    QVERIFY2(Peak(played) > 0.9f, qPrintable(QString::number(Peak(played))));
    const auto railed = std::count_if(played.begin(), played.end(), [](float v) { return std::fabs(v) >= 0.999f; });
    QCOMPARE(railed, 0);
}

void PlayerOutputs::missingDeviceFallsBackOnce()
{
    const uint64_t read = Engine::EffectFilesDone();
    OutputsRig r({Song("1", 120.0, 8, ""), Song("2", 120.0, 8, "")}, {Point(1920, 1, "Bell")},
                 {Effect("Bell", "bell.wav", "fx")}, 0.3);
    kivo::Pellora2Interface& p = *r.rig.player;
    p.onAddOutputhPath(CL::OutputPath("fx", "Effects", "Second", "Second"));
    QVERIFY(EffectsRead(read, 1));
    // Each call loads the song again, because a device is looked for at a song load. That is what
    // lets the same steps show both the fallback and the return.
    auto playBar2 = [&](bool& ok) {
        p.LoadSong("1");
        QVERIFY(r.Prime());
        r.Play(3.0, ok);
    };

    // Missing: on the main output, said once however often songs load.
    bool ok = false;
    playBar2(ok);
    QVERIFY(ok);
    QCOMPARE(OnsetsOf(r.main.played).size(), size_t(1));
    QCOMPARE(Peak(r.second.played.stereo), 0.0f);
    // Another song in between makes these real song changes, each of which meets the missing
    // device again.
    p.LoadSong("2");
    playBar2(ok);
    QVERIFY(ok);
    QCOMPARE(OnsetsOf(r.main.played).size(), size_t(1));
    // Warnings can arrive a little after the load, so the count is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(Warnings(r.log).size(), size_t(1), 2000);
    const std::string warning = Warnings(r.log)[0];
    // The message has to name both the device and the path by its title, as either alone would not
    // tell the user what to change.
    QVERIFY2(warning.find("\"Second\"") != std::string::npos && warning.find("\"Effects\"") != std::string::npos,
             warning.c_str());

    // Back: the next song load opens it.
    r.devices.SetPresent("Second", true);
    playBar2(ok);
    QVERIFY(ok);
    QCOMPARE(OnsetsOf(r.second.played).size(), size_t(1));
    QVERIFY(Peak(r.main.played.stereo) < 0.001f);
    // Gives a late second warning time to arrive. The earlier wait ended as soon as the first was
    // there and could not have noticed it.
    QTest::qWait(50);
    QCOMPARE(Warnings(r.log).size(), size_t(1));
}

void PlayerOutputs::secondDeviceAtTheMainRate_data()
{
    QTest::addColumn<bool>("takesRate");
    QTest::newRow("opens at the main rate") << true;
    // A device that stays at 44100 Hz is not used at all. The effect moves to the main output and
    // a warning is logged.
    QTest::newRow("keeps a rate of its own") << false;
}

void PlayerOutputs::secondDeviceAtTheMainRate()
{
    QFETCH(bool, takesRate);
    const uint64_t read = Engine::EffectFilesDone();
    OutputsRig r({Song("1", 120.0, 8, "")}, {Point(1920, 1, "Bell")}, {Effect("Bell", "bell.wav", "fx")}, 0.3,
                 44100);
    // Has to be set before the song load below, which opens the device.
    r.second.output->takesPreferredRate = takesRate;
    r.devices.SetPresent("Second", true);
    kivo::Pellora2Interface& p = *r.rig.player;
    p.onAddOutputhPath(CL::OutputPath("fx", "Effects", "Second", "Second"));
    p.LoadSong("1");
    QVERIFY(EffectsRead(read, 1));
    QVERIFY(r.Prime());
    bool ok = false;
    const double start = r.Play(3.0, ok);
    QVERIFY(ok);
    const Played& on = takesRate ? r.second.played : r.main.played;
    const std::vector<size_t> onsets = OnsetsOf(on);
    QCOMPARE(onsets.size(), size_t(1));
    // Tick 1920 is 2 s into the song at 120 BPM. A device running at the wrong rate would move the
    // onset away from there.
    const double error = (on.SecondsAt(onsets[0], 1.0, rate) - start - 1920 / ticksPerSecond) * 1000.0;
    QVERIFY2(std::fabs(error) <= 1.0, qPrintable(QString("onset %1 ms off its tick").arg(error)));
    QVERIFY(Peak((takesRate ? r.main.played : r.second.played).stereo) < 0.001f);
    if (takesRate) {
        QCOMPARE(r.second.output->Rate(), rate);
        // A short wait, so that a warning on its way would be seen before the log is taken to be
        // empty.
        QTest::qWait(20);
        QVERIFY(Warnings(r.log).empty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(Warnings(r.log).size(), size_t(1), 2000);
        const std::string warning = Warnings(r.log)[0];
        QVERIFY2(warning.find("\"Second\"") != std::string::npos && warning.find("48000 Hz") != std::string::npos,
                 warning.c_str());
    }
}

void PlayerOutputs::callbacksNeverAllocate()
{
    // The counter counts.
    QCOMPARE(ProbeAllocations(), 1L);

    const uint64_t read = Engine::EffectFilesDone();
    OutputsRig r({Song("1", 120.0, 12, "tone.wav"), Song("2", 100.0, 8, "tone.wav")},
                 {Point(960, 1, "Bell"), Point(1000, 2, "Gong"), Point(4000, 3, "Bell")},
                 {Effect("Bell", "bell.wav", "fx"), Effect("Gong", "gong.wav", "")}, 0.4);
    r.devices.SetPresent("Second", true);
    kivo::Pellora2Interface& p = *r.rig.player;
    p.onAddOutputhPath(CL::OutputPath("fx", "Effects", "Second", "Second"));
    p.LoadSong("1");
    QVERIFY(EffectsRead(read, 2));
    QVERIFY(r.Prime());
    // Uneven buffers and a fast crystal make the callbacks also do their work of keeping the
    // devices together while allocations are counted.
    r.second.buffers = {256, 700, 512};
    r.second.speed = 1.001;
    // Counting is on only while a callback runs. The test's own allocations between callbacks,
    // such as those for the recordings, must not count.
    auto arm = [](bool inside) { t_countAllocations = inside; };
    r.main.output->aroundCallback = arm;
    r.second.output->aroundCallback = arm;
    std::vector<float> secondAll;
    // Collects the second device's sound piece by piece, since its recording is emptied after each
    // stretch.
    auto stream = [&](double seconds) {
        QVERIFY(PullTogether(*r.rig.clock, {&r.main, &r.second}, seconds));
        secondAll.insert(secondAll.end(), r.second.played.stereo.begin(), r.second.played.stereo.end());
        r.second.played = {};
    };
    p.Play();
    stream(2.5);
    // Jumps back to the tick of the first bell, so an effect is started again after a seek. The
    // calls that follow take the callbacks through pause, continue, a volume change and stop.
    p.Seek(960);
    stream(0.5);
    p.Pause(false);
    stream(0.2);
    p.Continue();
    stream(0.3);
    p.SetVolume(0.5, kivo_audio::Linear);
    stream(0.2);
    p.Stop();
    stream(0.2);
    // The hooks come off before the total is read, so the rig's shutdown is not counted.
    r.main.output->aroundCallback = nullptr;
    r.second.output->aroundCallback = nullptr;
    QCOMPARE(g_allocations.load(), 0L);
    QVERIFY(Peak(secondAll) > 0.1f); // the second device did play
}

void PlayerOutputs::shutdownWhileDevicesPull()
{
    const uint64_t read = Engine::EffectFilesDone();
    // The effect starts at 0.5 s and lasts 2 s, and the song has music, so both devices can have
    // sound to play when the shutdown comes.
    OutputsRig r({Song("1", 120.0, 8, "tone.wav")}, {Point(480, 1, "Bell")}, {Effect("Bell", "bell.wav", "fx")},
                 2.0);
    r.devices.SetPresent("Second", true);
    kivo::Pellora2Interface& p = *r.rig.player;
    p.onAddOutputhPath(CL::OutputPath("fx", "Effects", "Second", "Second"));
    p.LoadSong("1");
    QVERIFY(EffectsRead(read, 1));
    QVERIFY(r.Prime());
    p.Play();
    // Each device pulls on a thread of its own, as real ones do, until it is stopped.
    std::atomic<int> pulls{0};
    std::atomic<bool> quit{false};
    // The loop ends when the test asks, when Pull returns false, or after 10 s, so a failure
    // elsewhere cannot leave a thread running for good.
    auto run = [&pulls, &quit](PulledOutput* out) {
        std::vector<float> block(2 * buffer);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!quit.load() && std::chrono::steady_clock::now() < deadline && out->Pull(block.data(), buffer)) {
            ++pulls;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // A failed check returns from the test at once, and the destructor then still stops and joins
    // the threads. It is declared after quit, pulls and the rig, so the threads are gone before
    // anything they use. Join may be called twice, as threads already joined are passed over.
    struct Joined
    {
        std::atomic<bool>& quit;
        std::vector<std::thread> threads;
        void Join()
        {
            quit = true;
            for (std::thread& t : threads)
                if (t.joinable())
                    t.join();
        }
        ~Joined() { Join(); }
    } devicesPulling{quit, {}};
    devicesPulling.threads.emplace_back(run, r.main.output);
    devicesPulling.threads.emplace_back(run, r.second.output);
    // The pulls of both threads are counted together. More than 40 means that pulling is well
    // under way, so the shutdown really meets running callbacks.
    QTRY_VERIFY_WITH_TIMEOUT(pulls.load() > 40, 5000);
    p.Shutdown();
    // Both devices stopped by the time it returns.
    const bool mainStopped = !r.main.output->Started();
    const bool secondStopped = !r.second.output->Started();
    // Joined only after both states are stored, so the states are those at Shutdown's return and
    // not ones reached while the threads wound down.
    devicesPulling.Join();
    QVERIFY(mainStopped);
    QVERIFY(secondStopped);
}

QTEST_GUILESS_MAIN(PlayerOutputs)
#include "tst_player_outputs.moc"
