// Sound effects in the rendered audio: where they start, how they loop and
// stop, pause and resume, fades and the master volume, what an unknown
// name or a missing file says, and a device callback that never allocates.
#include "allocation_counter.h"
#include "audio_rig.h"

#include "render/audio_renderer.h"
#include "effects/effect_bank.h"
#include "effects/effect_cues.h"
#include "show/play_route.h"
#include "stems/stem_streamer.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/event_kinds.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>

using namespace kivo::player;
using namespace audio_rig;

namespace {

// The song positions here count 480 ticks to a beat and 1920 to a bar, so at 120 BPM a beat lasts
// 0.5 s and a bar 2 s: tick 4800 is heard at 5 s.
constexpr double ticksPerSecond = 960.0; // 120 BPM
constexpr double pi = 3.141592653589793;

// Fades and the output path keep their defaults; a test that needs them sets them on the returned
// value before it hands it over.
SoundEffectData Effect(std::string name, std::string file, double gain = 1.0, double pan = 0.0)
{
    SoundEffectData e;
    e.name = std::move(name);
    e.audioFile = std::move(file);
    e.gain = gain;
    e.pan = pan;
    return e;
}

// The effect starts at the tick and is tied to the show by its name alone, so a name without an
// entry in the show's effects can be scheduled too.
EventPtr Point(uint32_t tick, uint32_t id, const std::string& name)
{
    return std::make_shared<CL::Sfx>(tick, id, CL::SfxProperties(name));
}

// The effect loops from the start tick up to the end tick, however short its file. The ids of the
// events in one test's change log differ from one another.
EventPtr Range(uint32_t start, uint32_t end, uint32_t id, const std::string& name)
{
    return std::make_shared<CL::AmbientSfx>(start, end, id, CL::SfxProperties(name));
}

// A mono rise from 0 to 0.9 over its length: its value tells where in the file a sample is.
void WriteRamp(const QString& path, double seconds)
{
    AudioClip clip;
    clip.sampleRate = rate;
    clip.samples.resize(static_cast<size_t>(seconds * rate));
    // With 4 s the level climbs by 0.225 a second, so 0.3375 means 1.5 s into the file. The index
    // stops short of the size, which keeps the last sample just under 0.9.
    for (size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = static_cast<float>(0.9 * i / clip.samples.size());
    WavFile::Write(path.toStdString(), clip);
}

// Cuts one channel (0 left, 1 right) out of interleaved stereo between two times in seconds,
// counted from the recording's first frame. An end past the recording is cut to its length, so a
// caller may ask for 5 s of a 2 s take; a start past it gives an empty result.
std::vector<float> Channel(const std::vector<float>& stereo, int channel, double fromSeconds, double toSeconds)
{
    std::vector<float> x;
    // A negative time is raised to 0 before the cast, as a negative double has no defined value as
    // a size_t.
    const size_t from = static_cast<size_t>(std::max(0.0, fromSeconds) * rate);
    const size_t to = std::min(stereo.size() / 2, static_cast<size_t>(toSeconds * rate));
    for (size_t i = from; i < to; ++i)
        x.push_back(stereo[2 * i + static_cast<size_t>(channel)]);
    return x;
}

// The quietest 10 ms of a stretch: a gap shows.
float QuietestWindow(const std::vector<float>& x)
{
    // This start value is also the result when the input is shorter than one window, and it would
    // pass a check for loudness: callers hand in well over 10 ms.
    float quietest = 1e9f;
    const size_t window = rate / 100;
    // Windows overlap by half, so a silence of 15 ms or more has a whole window inside it wherever
    // it begins. The tones measured this way are 600 Hz, six periods to a window, so a window
    // without a gap reaches the tone's full peak.
    for (size_t at = 0; at + window <= x.size(); at += window / 2)
        quietest = std::min(quietest, Peak(std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(at),
                                                              x.begin() + static_cast<std::ptrdiff_t>(at + window))));
    return quietest;
}

} // namespace

// Qt Test calls a slot's _data partner first and then the slot once for each row. The tests build
// their own rig or bank and share no members, but the count of effect files read is static in
// Engine, so they note it first and wait for it to rise.
class PlayerEffects : public QObject
{
    Q_OBJECT

private slots:
    void pointEffectOnItsTick_data();
    void pointEffectOnItsTick();
    void rangeLoopsAndStops_data();
    void rangeLoopsAndStops();
    void pauseKeepsItsPlace_data();
    void pauseKeepsItsPlace();
    void fadeAndVolumeLowerIt_data();
    void fadeAndVolumeLowerIt();
    void vampPlaysItAgain();
    void smoothChangesKeepItGoing();
    void unknownNameWarnsOnce();
    void missingFileWarnsOnce();
    void namedPipeIsRefused();
    void callbackNeverAllocates();
    void renderingNeverAllocates();
};

// The rows vary the level on the two channels, and in the last one the song's tempo and pitch,
// which must move the effect's start but leave its own 1 kHz alone.
void PlayerEffects::pointEffectOnItsTick_data()
{
    QTest::addColumn<double>("gain");
    QTest::addColumn<double>("pan");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("semitones");
    QTest::newRow("centre") << 1.0 << 0.0 << 1.0 << 0;
    QTest::newRow("half, hard left") << 0.5 << -1.0 << 1.0 << 0;
    QTest::newRow("quarter, right of centre") << 0.25 << 0.5 << 1.0 << 0;
    QTest::newRow("tempo 80%, up 2") << 1.0 << 0.0 << 0.8 << 2;
}

void PlayerEffects::pointEffectOnItsTick()
{
    QFETCH(double, gain);
    QFETCH(double, pan);
    QFETCH(double, scale);
    QFETCH(int, semitones);
    // Noted before the rig exists, so that a file read while the rig is still being built counts
    // towards the one waited for below.
    const uint64_t read = Engine::EffectFilesDone();
    // A 1 kHz effect from bar 5, at a tempo whose bars fall between render blocks.
    AudioRig rig({Song("1", 110.0, 8, "")}, {Point(4 * 1920, 1, "Bell")},
                 [](const QTemporaryDir& dir) { WriteTone(dir.filePath("bell.wav"), 1000.0, 1.0); }, {},
                 {Effect("Bell", "bell.wav", gain, pan)});
    rig.player->SetClickVolume(0);
    if (scale != 1.0 || semitones != 0) {
        rig.player->SetTempoScale(scale);
        rig.player->SetTransposition(semitones);
        rig.player->UpdateOnce();
    }
    QVERIFY(rig.Prime(512));
    QVERIFY(EffectsRead(read, 1));
    // Tick 7680 at 110 BPM, which is 880 ticks a second, falls at 8.727 s; at 80 % tempo it moves
    // to 10.909 s.
    const double at = 4 * 1920 / (ticksPerSecond * 110.0 / 120.0) / scale;
    std::vector<float> stereo;
    QVERIFY(rig.PlayHeardStereo(at + 1.0, stereo));

    const std::vector<float> left = Channel(stereo, 0, 0.0, at + 1.0);
    const std::vector<float> right = Channel(stereo, 1, 0.0, at + 1.0);
    // The left channel is used while its share of the level is above 0.1. Hard left at half gain
    // gives 0.5, so left; a quarter gain at pan 0.5 gives 0.25 * 0.383 = 0.096, so the louder
    // right channel is taken.
    const std::vector<size_t> onsets = Onsets(gain * std::cos((pan + 1) * pi / 4) > 0.1 ? left : right);
    QCOMPARE(onsets.size(), size_t(1));
    const double error = (onsets[0] / static_cast<double>(rate) - at) * 1000.0;
    QVERIFY2(std::fabs(error) <= 1.0, qPrintable(QString("onset %1 ms off its tick").arg(error)));
    qInfo("onset %.3f ms from its tick", error);

    // Gain and pan, on the mixer's law; the effect keeps its own pitch.
    const double p = (pan + 1) * pi / 4;
    // A tenth of a second is left out at both ends of the 1 s tone, so that neither its onset nor
    // its end counts.
    const float l = Peak(Channel(stereo, 0, at + 0.1, at + 0.9));
    const float r = Peak(Channel(stereo, 1, at + 0.1, at + 0.9));
    // The root of two makes the centre play at the file's own level: cos(pi/4) * 1.414 is 1, so
    // the peak stays 0.5. Hard left at half gain gives 0.5 * 0.5 * 1.414 = 0.354 on the left and
    // nothing on the right.
    QVERIFY2(std::fabs(l - 0.5 * gain * std::cos(p) * std::sqrt(2.0)) < 0.01, qPrintable(QString::number(l)));
    QVERIFY2(std::fabs(r - 0.5 * gain * std::sin(p) * std::sqrt(2.0)) < 0.01, qPrintable(QString::number(r)));
    // Measured on the louder channel, because hard left leaves the right one silent. Had the two
    // semitones reached the effect, it would sound at about 1122 Hz, far outside the 5 Hz allowed.
    const double hz = ZeroCrossingHz(Channel(stereo, l > r ? 0 : 1, at + 0.1, at + 0.9));
    QVERIFY2(std::fabs(hz - 1000.0) < 5.0, qPrintable(QString::number(hz)));
}

// The row's word picks both the effect's settings and what ends the sound; the test branches on it
// several times, so a new row needs its place in those branches.
void PlayerEffects::rangeLoopsAndStops_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("at its end") << "end";
    QTest::newRow("at its end, own fade-out") << "fade-out";
    QTest::newRow("seek out of it") << "seek out";
    QTest::newRow("seek into it") << "seek in";
    QTest::newRow("stop") << "stop";
}

void PlayerEffects::rangeLoopsAndStops()
{
    QFETCH(QString, how);
    const uint64_t read = Engine::EffectFilesDone();
    // Bars 3 and 4 (4 s to 8 s) loop a file of 0.5 s.
    SoundEffectData rain = Effect("Rain", "rain.wav");
    if (how == "fade-out")
        rain.fadeOutSeconds = 0.5;
    // The file holds 300 whole periods of its tone, so a loop's end meets its beginning in phase
    // and a dip in level can only come from the looping itself.
    AudioRig rig({Song("1", 120.0, 8, "")}, {Range(2 * 1920, 4 * 1920, 1, "Rain")},
                 [](const QTemporaryDir& dir) { WriteTone(dir.filePath("rain.wav"), 600.0, 0.5); }, {}, {rain});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QVERIFY(EffectsRead(read, 1));
    std::vector<float> stereo;
    if (how == "seek in") {
        // One second in, the range is still 3 s away, so the output must be exactly zero, not just
        // quiet.
        QVERIFY(rig.PlayHeardStereo(1.0, stereo));
        QCOMPARE(Peak(Channel(stereo, 0, 0.0, 1.0)), 0.0f);
        // Tick 4800 lies one second inside the range: its start is jumped over, and the effect has
        // to come in all the same.
        rig.player->Seek(5 * 960); // 5 s
        // Stream appends to the vector it is given. A fresh one makes the times below count from
        // the seek.
        std::vector<float> after;
        QVERIFY(rig.out->Stream(*rig.clock, 1.5, 512, after));
        const std::vector<float> left = Channel(after, 0, 0.0, 1.5);
        // The 0.5 s file comes round more than once in this 1.5 s, so a single onset also shows
        // that the seams are not heard as new starts.
        QCOMPARE(Onsets(left).size(), size_t(1));
        QVERIFY(QuietestWindow(Channel(after, 0, 0.2, 1.5)) > 0.3f);
        return;
    }
    // The first two rows play right up to the range's end at 8 s; seek out and stop act at 6 s, in
    // the middle of the range.
    const double end = how == "end" || how == "fade-out" ? 8.0 : 6.0;
    QVERIFY(rig.PlayHeardStereo(end, stereo));
    // From here on times are the song's, as heard.
    const double acted = stereo.size() / 2.0 / rate;
    const std::vector<float> left = Channel(stereo, 0, 0.0, acted);
    // One onset for the whole range, although the file repeats four times by 6 s and eight times
    // by 8 s.
    QCOMPARE(Onsets(left).size(), size_t(1));
    const double onset = Onsets(left)[0] / static_cast<double>(rate);
    QVERIFY2(std::fabs(onset - 4.0) <= 0.001, qPrintable(QString::number(onset)));
    // It sounds throughout, past its file's length.
    QVERIFY(QuietestWindow(Channel(stereo, 0, 4.01, acted - 0.01)) > 0.3f);

    if (how == "seek out")
        rig.player->Seek(6 * 1920);
    else if (how == "stop")
        rig.player->Stop();
    // Appended to the same recording, so the times below stay on the song's clock.
    QVERIFY(rig.out->Stream(*rig.clock, 2.0, 512, stereo));
    if (how == "end") {
        // Full level until just before the end, so the range is not cut early; the next check
        // leaves about 10 ms after 8 s for the sound to die away.
        QVERIFY(Peak(Channel(stereo, 0, 7.95, 7.99)) > 0.45f);
        QCOMPARE(Peak(Channel(stereo, 0, 8.011, 10.0)), 0.0f);
    } else if (how == "fade-out") {
        // Its own fade-out from the range's end: half way down after 0.25 s, silent after 0.5 s.
        const float mid = Peak(Channel(stereo, 0, 8.24, 8.26));
        // At 8.25 s the fade's factor is 0.5, which leaves 0.25 of the tone's 0.5. The window's
        // first edge, at 8.24 s, still has 0.26, inside the bounds.
        QVERIFY2(mid > 0.2f && mid < 0.3f, qPrintable(QString::number(mid)));
        QCOMPARE(Peak(Channel(stereo, 0, 8.501, 10.0)), 0.0f);
    } else {
        // What the device had queued fades out; then nothing.
        QCOMPARE(Peak(Channel(stereo, 0, acted + 0.003, acted + 2.0)), 0.0f);
    }
}

void PlayerEffects::pauseKeepsItsPlace_data()
{
    QTest::addColumn<bool>("range");
    QTest::newRow("point effect") << false;
    QTest::newRow("range effect") << true;
}

void PlayerEffects::pauseKeepsItsPlace()
{
    QFETCH(bool, range);
    const uint64_t read = Engine::EffectFilesDone();
    // Both kinds start at tick 480, which is 0.5 s. The ramp lasts 4 s and the test hears about
    // 2.5 s of it, so the range never loops and the level keeps naming one place in the file.
    AudioRig rig({Song("1", 120.0, 8, "")}, {range ? Range(480, 7680, 1, "Ramp") : Point(480, 1, "Ramp")},
                 [](const QTemporaryDir& dir) { WriteRamp(dir.filePath("ramp.wav"), 4.0); }, {},
                 {Effect("Ramp", "ramp.wav")});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QVERIFY(EffectsRead(read, 1));
    std::vector<float> before;
    QVERIFY(rig.PlayHeardStereo(2.0, before)); // 1.5 s into the ramp
    rig.player->Pause(false);
    // A new recording that starts at the pause: half a second paused, then one second after
    // Continue.
    std::vector<float> stereo;
    QVERIFY(rig.out->Stream(*rig.clock, 0.5, 512, stereo));
    rig.player->Continue();
    QVERIFY(rig.out->Stream(*rig.clock, 1.0, 512, stereo));

    // The rise from one sample to the next, used to turn a difference in level into a difference
    // in time.
    const double slope = 0.9 / (4.0 * rate);
    // Where it was heard last: the output fades out a paused path, never above its last value.
    const float paused = std::max(Peak(Channel(before, 0, 0.0, 5.0)), Peak(Channel(stereo, 0, 0.0, 0.1)));
    // 1.5 s into the ramp the level is 0.3375. The margin of 0.03 is about 0.13 s of ramp, room
    // for where the pause falls; the exact place is compared further down, against the level
    // measured here.
    QVERIFY2(std::fabs(paused - 1.5 * 0.9 / 4.0) < 0.03, qPrintable(QString::number(paused)));
    const std::vector<float> left = Channel(stereo, 0, 0.0, 1.5);
    const std::vector<size_t> onsets = Onsets(left);
    QVERIFY(!onsets.empty());
    // The tail still heard after the pause can count as an onset too, so the last one is taken; it
    // must lie after the paused half second.
    const size_t resumed = onsets.back();
    QVERIFY(resumed > rate / 2);
    // Past its short fade-in it runs on from the same sample.
    const size_t probe = resumed + rate / 50;
    const double expected = paused + (probe - resumed) * slope;
    // The level's error divided by the slope is a number of samples, then milliseconds: 0.000225
    // too high would be 1 ms too far on.
    const double error = (left[probe] - expected) / slope / rate * 1000.0;
    QVERIFY2(std::fabs(error) <= 1.5, qPrintable(QString("resumed %1 ms from its place").arg(error)));
}

void PlayerEffects::fadeAndVolumeLowerIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("factor");
    QTest::newRow("fade to a quarter") << "fade" << 0.25;
    QTest::newRow("master volume at half") << "volume" << 0.5;
}

void PlayerEffects::fadeAndVolumeLowerIt()
{
    QFETCH(QString, how);
    QFETCH(double, factor);
    const uint64_t read = Engine::EffectFilesDone();
    AudioRig rig({Song("1", 120.0, 8, "")}, {Range(0, 7680, 1, "Hum")},
                 [](const QTemporaryDir& dir) { WriteTone(dir.filePath("hum.wav"), 300.0, 2.0); }, {},
                 {Effect("Hum", "hum.wav")});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QVERIFY(EffectsRead(read, 1));
    std::vector<float> stereo;
    QVERIFY(rig.PlayHeardStereo(1.0, stereo));
    // The level before the change is measured rather than assumed, and the factor is applied to it
    // below.
    const float full = Peak(Channel(stereo, 0, 0.5, 1.0));
    QVERIFY(full > 0.45f);
    if (how == "fade")
        rig.player->FadeTo([] {}, 0.2f, static_cast<float>(factor));
    else
        rig.player->SetVolume(factor, static_cast<kivo_audio::VolumeType>(1));
    // A fresh recording, so its times count from the change; only the second half is measured,
    // when the level has settled.
    std::vector<float> after;
    QVERIFY(rig.out->Stream(*rig.clock, 1.0, 512, after));
    const float low = Peak(Channel(after, 0, 0.5, 1.0));
    // From a full level of 0.5, the fade should leave 0.125 and the master volume 0.25.
    QVERIFY2(std::fabs(low - full * factor) < 0.02, qPrintable(QString("%1 of %2").arg(low).arg(full)));
}

void PlayerEffects::vampPlaysItAgain()
{
    const uint64_t read = Engine::EffectFilesDone();
    // A vamp over bar 2 (2 s to 4 s) with a short effect on its second beat
    // (left) and a long one on its third (right), which the jump back cuts.
    AudioRig rig({Song("1", 120.0, 8, "")},
                 {std::make_shared<CL::Vamp>(1920u, 3840u, 1u, 0), Point(1920 + 480, 2, "Tick"),
                  Point(1920 + 960, 3, "Long")},
                 [](const QTemporaryDir& dir) {
                     // Short enough to end before the vamp's end at 4 s, while the long file would
                     // sound on to 8 s if the jump did not cut it. Hard left and hard right keep
                     // the two apart in the recording.
                     WriteTone(dir.filePath("tick.wav"), 800.0, 0.3);
                     WriteTone(dir.filePath("long.wav"), 200.0, 5.0);
                 },
                 {}, {Effect("Tick", "tick.wav", 1.0, -1.0), Effect("Long", "long.wav", 1.0, 1.0)});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QVERIFY(EffectsRead(read, 2));
    std::vector<float> stereo;
    QVERIFY(rig.PlayHeardStereo(8.0, stereo)); // three passes
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<size_t> onsets = Onsets(Channel(stereo, channel, 0.0, 8.0));
        QCOMPARE(onsets.size(), size_t(3));
        for (size_t pass = 0; pass < onsets.size(); ++pass) {
            // The vamp comes round every 2 s: the left effect is due at 2.5, 4.5 and 6.5 s, the
            // right one at 3, 5 and 7 s.
            const double error = onsets[pass] / static_cast<double>(rate) - (2.5 + 0.5 * channel + 2.0 * pass);
            QVERIFY2(std::fabs(error) <= 0.001,
                     qPrintable(QString("channel %1, pass %2: %3 s off").arg(channel).arg(pass).arg(error)));
        }
    }
    // The long effect sounds up to the jump at 4 s, and must then be silent until its beat comes
    // round again at 5 s, with about 10 ms allowed for the cut.
    QVERIFY(Peak(Channel(stereo, 1, 3.9, 3.99)) > 0.45f);
    QCOMPARE(Peak(Channel(stereo, 1, 4.011, 4.99)), 0.0f);
}

void PlayerEffects::smoothChangesKeepItGoing()
{
    const uint64_t read = Engine::EffectFilesDone();
    AudioRig rig({Song("1", 120.0, 8, "")}, {Range(0, 8 * 1920, 1, "Hum")},
                 [](const QTemporaryDir& dir) { WriteTone(dir.filePath("hum.wav"), 600.0, 2.0); }, {},
                 {Effect("Hum", "hum.wav")});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QVERIFY(EffectsRead(read, 1));
    std::vector<float> stereo;
    QVERIFY(rig.PlayHeardStereo(1.0, stereo));
    // The frame where the changes begin; what follows is appended behind it, so both changes lie
    // in the part that is examined.
    const size_t from = stereo.size() / 2;
    // A tempo change and an edit replace the path; the effect goes on through both.
    rig.player->SetTempoScale(0.9);
    rig.player->UpdateOnce();
    QVERIFY(rig.out->Stream(*rig.clock, 0.5, 512, stereo));
    CL::Editor* editor = rig.player->GetChangeLogEditor();
    // The song's log is selected before the event is added, and the player takes the edit up only
    // with LoadNewChangeLog. A marker makes no sound, so what is heard can change only through the
    // path being replaced.
    editor->SelectSongLogForEditing("1");
    editor->AddEvent(CL::Marker(4000u, "B", 7u));
    rig.player->LoadNewChangeLog();
    QVERIFY(rig.out->Stream(*rig.clock, 0.5, 512, stereo));

    const std::vector<float> left = Left(stereo, from);
    QVERIFY(QuietestWindow(left) > 0.45f);
    // No step beyond the steepest of the clean tone.
    const double clean = 2.0 * 0.5 * std::sin(pi * 600.0 / rate);
    double worst = 0;
    for (size_t i = 1; i < left.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(left[i]) - left[i - 1]));
    QVERIFY2(worst <= clean * 1.05, qPrintable(QString("%1 > %2").arg(worst).arg(clean)));
}

void PlayerEffects::unknownNameWarnsOnce()
{
    const uint64_t read = Engine::EffectFilesDone();
    // Declared before the rig, so it is destroyed after it and is still there for a warning that
    // comes late.
    EventLog log;
    // Rain is in the change log, not in the show; it sits in a vamp that plays it over and over.
    AudioRig rig({Song("1", 120.0, 8, "")},
                 {std::make_shared<CL::Vamp>(1920u, 3840u, 1u, 0), Point(2400, 2, "Rain"), Range(2000, 3000, 3, "Rain"),
                  Point(6000, 4, "Bell")},
                 [](const QTemporaryDir& dir) { WriteTone(dir.filePath("bell.wav"), 1000.0, 0.2); }, {},
                 {Effect("Bell", "bell.wav")});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QVERIFY(EffectsRead(read, 1));
    std::vector<float> stereo;
    // The vamp is never left, so this hears Rain's point and range in pass after pass, and Bell at
    // tick 6000 is not reached: silence is expected throughout.
    QVERIFY(rig.PlayHeardStereo(7.0, stereo));
    // Back to the vamp's start: a seek must not bring the warning up again either.
    rig.player->Seek(1920);
    QVERIFY(rig.out->Stream(*rig.clock, 3.0, 512, stereo));
    // An edit hands the plans over again.
    CL::Editor* editor = rig.player->GetChangeLogEditor();
    editor->SelectSongLogForEditing("1");
    editor->AddEvent(CL::Marker(960u, "A", 9u));
    rig.player->LoadNewChangeLog();
    QVERIFY(rig.out->Stream(*rig.clock, 1.0, 512, stereo));
    QTRY_COMPARE_WITH_TIMEOUT(Warnings(log).size(), size_t(1), 2000);
    QCOMPARE(Warnings(log).front(), std::string("The sound effect \"Rain\" is not in the show; it is not played."));
    // Time for a second warning to arrive; without the wait the count could be compared before it
    // did.
    QTest::qWait(50);
    QCOMPARE(Warnings(log).size(), size_t(1));
    QCOMPARE(Peak(Channel(stereo, 0, 0.0, 6.9)), 0.0f); // nothing sounds for it
}

void PlayerEffects::missingFileWarnsOnce()
{
    const uint64_t read = Engine::EffectFilesDone();
    EventLog log;
    AudioRig rig({Song("1", 120.0, 8, "tone.wav")}, {Point(1920, 1, "Door"), Point(3840, 2, "Door"), Point(960, 3, "Bell")},
                 [](const QTemporaryDir& dir) { WriteTone(dir.filePath("bell.wav"), 1000.0, 0.2); }, {},
                 {Effect("Door", "sounds/door.wav"), Effect("Bell", "bell.wav")});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    // A file that cannot be found counts as done as well, so the wait is for two.
    QVERIFY(EffectsRead(read, 2));
    std::vector<float> stereo;
    // Both Door events, at 2 s and 4 s, are passed within these 5 s, and still a single warning is
    // expected.
    QVERIFY(rig.PlayHeardStereo(5.0, stereo));
    QTRY_COMPARE_WITH_TIMEOUT(Warnings(log).size(), size_t(1), 2000);
    const QString text = QString::fromStdString(Warnings(log).front());
    // The warning names the effect and its path as the show gives it, not the temporary folder it
    // was looked for in.
    QVERIFY2(text.contains("\"Door\"") && text.contains("\"sounds/door.wav\""), qPrintable(text));
    // The rest plays: the stem, and the other effect on its tick.
    QVERIFY(Peak(Channel(stereo, 0, 0.5, 0.9)) > 0.4f);
    // The stem alone peaks at about 0.5, so a level above 0.9 is reached only with Bell sounding
    // on top of it from 1 s on.
    QVERIFY(Peak(Channel(stereo, 0, 1.0, 1.2)) > 0.9f);
    QCOMPARE(Warnings(log).size(), size_t(1));
}

// A named pipe would hold the reader in its open until a writer came, and
// the bank's thread with it: the player could never close.
void PlayerEffects::namedPipeIsRefused()
{
    QTemporaryDir dir;
    const QByteArray pipe = QFile::encodeName(dir.filePath("door.wav"));
    QCOMPARE(mkfifo(pipe.constData(), 0600), 0);
    const uint64_t read = Engine::EffectFilesDone();
    // Guards the list of warnings, which the bank's callback fills and this test reads.
    std::mutex mutex;
    std::vector<std::string> warnings;
    {
        // The inner scope ends the bank before the warnings are read, so its closing down is part
        // of the test.
        EffectBank bank({Effect("Door", "door.wav")}, dir.path().toStdString(), [] { return rate; },
                        [&](const std::string& text) {
                            std::lock_guard<std::mutex> guard(mutex);
                            warnings.push_back(text);
                        });
        bank.Load({0});
        // Kept in a variable rather than verified at once: a failed QVERIFY returns from the test,
        // and the bank's destructor would then wait for a reader still held in its open.
        const bool done = EffectsRead(read, 1);
        // A reader held in its open is let go, so that a failure ends.
        const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        // When the pipe was refused nobody has it open for reading, so a non-blocking open for
        // writing fails and there is nothing to close.
        if (writer >= 0)
            ::close(writer);
        QVERIFY(done);
    }
    std::lock_guard<std::mutex> guard(mutex);
    QCOMPARE(warnings.size(), size_t(1));
    QVERIFY2(QString::fromStdString(warnings.front()).contains("not a regular file"), warnings.front().c_str());
}

void PlayerEffects::callbackNeverAllocates()
{
    // The counter counts.
    QCOMPARE(ProbeAllocations(), 1L);

    const uint64_t read = Engine::EffectFilesDone();
    // One name is not in the show, so the callback is also counted with an event that has no
    // effect to play. The range runs over the vamp, so looping and jumping happen together.
    AudioRig rig({Song("1", 120.0, 12, "tone.wav"), Song("2", 100.0, 8, "tone.wav")},
                 {std::make_shared<CL::Vamp>(3840u, 5760u, 1u, 0), Point(960, 2, "Bell"), Point(4000, 3, "Bell"),
                  Range(1920, 9600, 4, "Rain"), Point(2000, 5, "Nowhere")},
                 [](const QTemporaryDir& dir) {
                     WriteTone(dir.filePath("bell.wav"), 1000.0, 0.4);
                     WriteTone(dir.filePath("rain.wav"), 600.0, 0.7);
                 },
                 {}, {Effect("Bell", "bell.wav", 0.5, -0.5), Effect("Rain", "rain.wav", 0.3, 0.5)});
    // The flag is up only inside the callback, so the test's own allocations, such as the
    // recording growing, do not count.
    rig.out->aroundCallback = [](bool inside) { t_countAllocations = inside; };
    QVERIFY(rig.Prime(512));
    QVERIFY(EffectsRead(read, 2));
    std::vector<float> out;
    // A failed QVERIFY in here returns only from the lambda: the failure is recorded and the steps
    // below still run.
    auto stream = [&](double seconds) { QVERIFY(rig.out->Stream(*rig.clock, seconds, 512, out)); };
    kivo::Pellora2Interface& p = *rig.player;
    p.Play();
    stream(2.5); // into the vamp and the range
    p.FlowControlExit();
    stream(2.5);
    p.Seek(1920);
    stream(0.5);
    p.SetTempoScale(0.8);
    p.UpdateOnce();
    stream(0.5);
    p.Pause(false);
    stream(0.2);
    p.Continue();
    stream(0.3);
    p.FadeTo([] {}, 0.2f, 0.5f);
    stream(0.3);
    p.NextSong();
    p.Play();
    stream(0.5);
    p.Stop();
    stream(0.2);
    QCOMPARE(g_allocations.load(), 0L);
    // The recording holds all the steps from Play on, so this shows that the count of zero was not
    // taken over silence.
    QVERIFY(Peak(out) > 0.1f); // it did play
}

void PlayerEffects::renderingNeverAllocates()
{
    // The renderer driven as the render thread drives it, here, with the counter armed.
    QTemporaryDir dir;
    WriteTone(dir.filePath("bell.wav"), 1000.0, 0.4);
    WriteTone(dir.filePath("rain.wav"), 600.0, 0.7);
    // Taken before the bank is made, for the same reason as in the tests with a rig.
    const uint64_t read = Engine::EffectFilesDone();
    SoundEffectData bell = Effect("Bell", "bell.wav", 0.5, -0.5);
    bell.fadeInSeconds = 0.05;
    bell.fadeOutSeconds = 0.1;
    SoundEffectData rain = Effect("Rain", "rain.wav", 0.6, 0.5);
    rain.fadeOutSeconds = 0.2;
    // The path named in the snapshot's busPaths below; it sends Rain to the first buffer in the
    // list of buses instead of the main output.
    rain.outputPath = "stage";
    EffectBank bank({bell, rain}, dir.path().toStdString(), [] { return rate; }, {});
    // Indices into the list the bank was made with, 0 for Bell and 1 for Rain; the cues below use
    // the same ones.
    bank.Load({0, 1});
    QVERIFY(EffectsRead(read, 2));

    WriteTone(dir.filePath("tone.wav"), 440.0, 30.0);
    const SongData song = Song("1", 120.0, 12, "tone.wav");
    auto timing = std::make_shared<const SongTiming>(song, 1.0, std::vector<TempoScaleRange>{},
                                                     std::vector<ClickRange>{});
    StemStreamer streamer;
    auto stems = std::make_shared<SongStems>(std::vector<SongStems::Source>{{1, dir.filePath("tone.wav").toStdString()}},
                                             [] { return rate; }, 0.0, streamer.Signal());
    // The stems are handed over before the streamer starts, and the test waits until their
    // beginning is resident, so that the first block finds samples to play.
    streamer.SetSongs({stems});
    streamer.Start();
    QTRY_VERIFY_WITH_TIMEOUT(stems->Resident(0), 5000);
    auto cues = std::make_shared<EffectCues>();
    // A plain pointer: the bank is declared before the cues and the renderer, and so outlives
    // both.
    cues->bank = &bank;
    cues->version = 1;
    cues->points = {{960, 0}, {2880, 0}};
    cues->ranges = {{1920, 9600, 1}};
    // Bars 1 and 2, back to bar 2, on to the end.
    auto route = std::make_shared<Route>();
    // The second span begins 4 s along the route, as the first one's 3840 ticks last that long.
    // Tick 2880 is passed twice, at 3 s and again at 5 s, so Bell sounds from both sides of the
    // jump.
    route->spans = {{0, 3840, 0.0, true, false, RouteSpan::Jump}, {1920, song.length, 4.0, true, true, RouteSpan::Stop}};
    route->complete = true;

    AudioRenderer::Snapshot play;
    play.advancing = true;
    play.generation = 1;
    play.timing = timing;
    play.route = route;
    play.click = 0;
    play.effects = cues;
    play.stems = stems;
    play.mix = {{1, 0.5f, 0.5f}};
    play.effectEpoch = 1;
    play.busPaths = {"stage"};
    // The later snapshots are copies that share the timing, stems and cues and change only what
    // their step is about; the generation rises with each, from 1 to 5.
    AudioRenderer::Snapshot pause = play;
    pause.advancing = false;
    pause.paused = true;
    pause.generation = 2;
    AudioRenderer::Snapshot resume = play;
    resume.generation = 3;
    AudioRenderer::Snapshot seek = play;
    seek.generation = 4;
    seek.effectEpoch = 2;
    AudioRenderer::Snapshot smooth = play;
    smooth.generation = 5;
    smooth.smooth = true;
    smooth.fade = 0.5f;

    AudioRenderer renderer;
    constexpr unsigned block = 256;
    std::vector<float> main(2 * block), stage(2 * block);
    // One buffer for the one bus path, in the same order. The pointer is into the vector, which
    // must not be resized while it is in use.
    float* buses[] = {stage.data()};
    float mainPeak = 0, stagePeak = 0;
    int64_t ns = 0;
    auto render = [&](AudioRenderer::Snapshot& s, double seconds) {
        // Whole blocks only, to the nearest number for the time asked for.
        for (long b = 0; b < std::lround(seconds * rate / block); ++b) {
            t_countAllocations = true;
            renderer.Render(s, main.data(), block, rate, ns, buses, 1);
            t_countAllocations = false;
            for (size_t i = 0; i < main.size(); i += 2) {
                mainPeak = std::max(mainPeak, std::fabs(main[i]));
                // The right channel, as Rain is panned to that side: 0.5 * 0.6 * 0.924 * 1.414 is
                // about 0.39, over the 0.3 asked for at the end, while the left would reach only
                // 0.16.
                stagePeak = std::max(stagePeak, std::fabs(stage[i + 1]));
            }
            // The clock moves on by one block's length in nanoseconds; dropping the fraction loses
            // less than one of them a block.
            ns += static_cast<int64_t>(1e9 * block / rate);
        }
    };
    render(play, 0.05); // the first blocks size the renderer's buffers
    // Reset after the warm-up, so buffers sized in the first blocks are not held against the
    // renderer; no later step resets it, and one comparison covers them all.
    g_allocations = 0;
    render(play, 7.0); // over the jump, in the range
    // The pause takes effect at the time rendering has reached, which is known only here and not
    // when the snapshot was made.
    pause.changedNs = ns;
    render(pause, 0.5);
    // A copy of its own, so that moving the anchor does not alter the route the earlier snapshots
    // still point to. It allocates, which is fine between renders, with the flag down.
    resume.route = std::make_shared<Route>(*route);
    // The snapshot holds its route as const, but the object was made non-const just above, so
    // casting that away is allowed. The anchor is set 3 s back; three seconds along this route is
    // tick 2880, inside Rain's range.
    std::const_pointer_cast<Route>(resume.route)->anchorNs = ns - 3'000'000'000LL;
    render(resume, 0.5);
    seek.route = resume.route;
    render(seek, 0.5);
    smooth.route = resume.route;
    render(smooth, 0.5);
    // Stopped before the checks, since a failed one returns from the test at once.
    streamer.Stop();
    QCOMPARE(g_allocations.load(), 0L);
    // The range plays on its path's bus.
    QVERIFY2(stagePeak > 0.3f, qPrintable(QString::number(stagePeak)));
    QVERIFY(mainPeak > 0.2f);
}

// Runs the slots under a core application without a display; the waits that poll with a timeout
// need its event handling.
QTEST_GUILESS_MAIN(PlayerEffects)
#include "tst_player_effects.moc"
