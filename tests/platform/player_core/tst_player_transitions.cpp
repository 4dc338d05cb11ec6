// What the player sounds like where the path changes: tempo-scale and
// transposition ranges switching at their ticks, the click against tempo and
// transposition, and the crossfades at jumps, all measured on rendered audio.
#include "audio_rig.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/wav_file.h"

#include <QTest>

#include <cmath>

using namespace kivo::player;
using namespace audio_rig;

namespace {

constexpr double twoPi = 6.283185307179586;

// Ticks of a bar, 2 s at 120 BPM.
constexpr uint32_t bar = 1920;

std::vector<float> Slice(const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    const size_t from = std::min(x.size(), static_cast<size_t>(std::max(0.0, fromSeconds) * rate));
    const size_t to = std::min(x.size(), static_cast<size_t>(std::max(0.0, toSeconds) * rate));
    return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(from),
                              x.begin() + static_cast<std::ptrdiff_t>(std::max(from, to)));
}

// The loudest sample within half a window either side, for each sample.
std::vector<float> Envelope(const std::vector<float>& x, size_t window)
{
    std::vector<float> env(x.size(), 0.0f);
    for (size_t i = 0; i < x.size(); ++i) {
        const size_t from = i >= window / 2 ? i - window / 2 : 0;
        const size_t to = std::min(x.size(), i + window / 2 + 1);
        for (size_t j = from; j < to; ++j)
            env[i] = std::max(env[i], std::fabs(x[j]));
    }
    return env;
}

// The amplitude of a tone of hz in a Hann window of x centred on frame at.
double ToneLevel(const std::vector<float>& x, size_t at, size_t window, double hz)
{
    double re = 0, im = 0, weights = 0;
    const size_t from = at >= window / 2 ? at - window / 2 : 0;
    for (size_t i = from; i < from + window && i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(twoPi * static_cast<double>(i - from) / static_cast<double>(window));
        const double phase = twoPi * hz * static_cast<double>(i) / rate;
        re += w * x[i] * std::cos(phase);
        im += w * x[i] * std::sin(phase);
        weights += w;
    }
    return weights > 0 ? 2.0 * std::hypot(re, im) / weights : 0.0;
}

// Seconds at which the music arrives at the second tone (hz at level) from
// the first: where the second, against its own level, first outweighs the
// first. Searched from fromSeconds on; -1 when it never does.
double Arrival(const std::vector<float>& x, double fromSeconds, double hz0, double level0, double hz1, double level1)
{
    const size_t window = rate / 50;
    for (size_t at = static_cast<size_t>(fromSeconds * rate); at + window / 2 < x.size(); at += rate / 4000)
        if (ToneLevel(x, at, window, hz1) / level1 > ToneLevel(x, at, window, hz0) / level0)
            return static_cast<double>(at) / rate;
    return -1.0;
}

QString Hz(double hz)
{
    return QString::number(hz, 'f', 2) + " Hz";
}

} // namespace

class PlayerTransitions : public QObject
{
    Q_OBJECT

private slots:
    void rangesSwitchAtTheirTicks_data();
    void rangesSwitchAtTheirTicks();
    void transpositionFromTheMixerWhilePlaying();
    void attaccaRunsOnThroughTheStretcher_data();
    void attaccaRunsOnThroughTheStretcher();
    void clickKeepsItsPitchAndFollowsTheTempo_data();
    void clickKeepsItsPitchAndFollowsTheTempo();
    void jumpsAreCrossfaded_data();
    void jumpsAreCrossfaded();
};

void PlayerTransitions::rangesSwitchAtTheirTicks_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("semitones");
    // One range over bar 2, where the stem plays 660 Hz at half level
    // between 440 Hz at full level.
    QTest::newRow("tempo-scale range 80 %") << 0.8 << 0;
    QTest::newRow("tempo-scale range 50 %") << 0.5 << 0;
    QTest::newRow("transposition range +12") << 1.0 << 12;
    QTest::newRow("transposition range -12") << 1.0 << -12;
    QTest::newRow("transposition range +2") << 1.0 << 2;
    QTest::newRow("both ranges, 80 % and +2") << 0.8 << 2;
}

void PlayerTransitions::rangesSwitchAtTheirTicks()
{
    QFETCH(double, scale);
    QFETCH(int, semitones);
    std::vector<EventPtr> events;
    if (scale != 1.0)
        events.push_back(std::make_shared<CL::TempoScale>(bar, 2 * bar, 1u, scale));
    if (semitones != 0)
        events.push_back(std::make_shared<CL::Transpose>(bar, 2 * bar, 2u, semitones));
    AudioRig rig({Song("1", 120.0, 8, "steps.wav")}, events, [](const QTemporaryDir& dir) {
        AudioClip clip;
        clip.sampleRate = rate;
        clip.samples.resize(10 * rate);
        double phase = 0;
        for (size_t i = 0; i < clip.samples.size(); ++i) {
            const bool inRange = i >= 2 * rate && i < 4 * rate;
            clip.samples[i] = static_cast<float>((inRange ? 0.25 : 0.5) * std::sin(phase));
            phase += twoPi * (inRange ? 660.0 : 440.0) / rate;
        }
        WavFile::Write(dir.filePath("steps.wav").toStdString(), clip);
    });
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    const double inside = 2.0 / scale;
    std::vector<float> left;
    QVERIFY(rig.PlayHeard(2.0 + inside + 2.0, left));

    // Where the music arrives at the range's pitch and where it comes back:
    // the range's ticks as heard.
    const double shift = std::pow(2.0, semitones / 12.0);
    const double heardIn = Arrival(left, 1.0, 440.0, 0.5, 660.0 * shift, 0.25);
    QVERIFY2(heardIn > 0, "the range is not heard");
    const double heardOut = Arrival(left, heardIn + 0.5, 660.0 * shift, 0.25, 440.0, 0.5);
    QVERIFY2(heardOut > 0, "the range does not end");
    qInfo("range heard from %.4f s to %.4f s", heardIn, heardOut);
    QVERIFY2(std::fabs(heardIn - 2.0) < 0.01, qPrintable(QString("range starts at %1 s").arg(heardIn)));
    QVERIFY2(std::fabs(heardOut - heardIn - inside) < 0.01,
             qPrintable(QString("range lasts %1 s, not %2 s").arg(heardOut - heardIn).arg(inside)));
    // The pitch before, inside and after.
    const double before = ZeroCrossingHz(Slice(left, 0.3, heardIn - 0.2));
    const double within = ZeroCrossingHz(Slice(left, heardIn + 0.2, heardOut - 0.2));
    const double after = ZeroCrossingHz(Slice(left, heardOut + 0.2, heardOut + 1.5));
    QVERIFY2(std::fabs(before - 440.0) < 440.0 * 0.005, qPrintable("before: " + Hz(before)));
    QVERIFY2(std::fabs(within - 660.0 * shift) < 660.0 * shift * 0.005,
             qPrintable("inside: " + Hz(within) + ", not " + Hz(660.0 * shift)));
    QVERIFY2(std::fabs(after - 440.0) < 440.0 * 0.005, qPrintable("after: " + Hz(after)));
}

void PlayerTransitions::transpositionFromTheMixerWhilePlaying()
{
    // At 80 %, a fourth up from the mixer after a second.
    AudioRig rig({Song("1", 120.0, 8, "tone.wav")});
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    rig.player->SetTempoScale(0.8);
    rig.player->UpdateOnce();
    rig.player->Play();
    std::vector<float> out;
    QVERIFY(rig.out->Stream(*rig.clock, 1.0, 512, out));
    const double changed = static_cast<double>(out.size() / 2) / rate;
    rig.player->SetTransposition(5);
    QVERIFY(rig.out->Stream(*rig.clock, 1.5, 512, out));
    const std::vector<float> left = Left(out, 0);

    const double shift = std::pow(2.0, 5 / 12.0);
    const double heard = Arrival(left, 0.5, 440.0, 0.5, 440.0 * shift, 0.5);
    qInfo("the new pitch heard %.1f ms after the change", (heard - changed) * 1000);
    // Within what the output has queued, and no sooner.
    QVERIFY2(heard >= changed && heard < changed + 0.06, qPrintable(QString("at %1 s").arg(heard)));
    const std::vector<float> around = Slice(left, changed - 0.2, changed + 0.4);
    const std::vector<float> env = Envelope(around, rate / 100);
    QVERIFY2(*std::min_element(env.begin(), env.end()) > 0.1f, "a gap at the change");
    float steepest = 0;
    for (size_t i = 1; i < around.size(); ++i)
        steepest = std::max(steepest, std::fabs(around[i] - around[i - 1]));
    QVERIFY2(steepest < 2.0 * 0.5 * twoPi * 440.0 * shift / rate, qPrintable(QString("a step of %1").arg(steepest)));
    const double after = ZeroCrossingHz(Slice(left, changed + 0.3, changed + 1.4));
    QVERIFY2(std::fabs(after - 440.0 * shift) < 440.0 * shift * 0.005, qPrintable("after: " + Hz(after)));
}

void PlayerTransitions::attaccaRunsOnThroughTheStretcher_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("semitones");
    QTest::newRow("80 % and a tone up") << 0.8 << 2;
    QTest::newRow("an octave up") << 1.0 << 12;
    QTest::newRow("half speed") << 0.5 << 0;
}

void PlayerTransitions::attaccaRunsOnThroughTheStretcher()
{
    QFETCH(double, scale);
    QFETCH(int, semitones);
    // Song 1 (4 s, 440 Hz, its stem ends with it) runs on into song 2 (660 Hz).
    SongData one = Song("1", 120.0, 2, "one.wav");
    one.attacca = 1;
    AudioRig rig({one, Song("2", 120.0, 4, "two.wav")}, {}, [](const QTemporaryDir& dir) {
        WriteTone(dir.filePath("one.wav"), 440.0, 4.0);
        WriteTone(dir.filePath("two.wav"), 660.0, 10.0);
    });
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    rig.player->SetTempoScale(scale);
    rig.player->SetTransposition(semitones);
    rig.player->UpdateOnce();
    const double join = 4.0 / scale;
    std::vector<float> left;
    QVERIFY(rig.PlayHeard(join + 2.5, left));
    QTRY_COMPARE_WITH_TIMEOUT(rig.player->GetCurrentSongNumber(), std::string("2"), 2000);

    // Song 1 lasts its stretched length to the frame, song 2 follows it.
    const double shift = std::pow(2.0, semitones / 12.0);
    const double heard = Arrival(left, join - 1.0, 440.0 * shift, 0.5, 660.0 * shift, 0.5);
    qInfo("song 2 heard from %.4f s", heard);
    QVERIFY2(std::fabs(heard - join) < 0.01, qPrintable(QString("song 2 at %1 s, not %2 s").arg(heard).arg(join)));
    // Nothing lost on either side, through the engine taking over song 2:
    // no silence, and no step above a clean sine's at the higher pitch.
    const std::vector<float> around = Slice(left, join - 0.5, join + 2.0);
    const std::vector<float> env = Envelope(around, rate / 100);
    const auto quiet = std::min_element(env.begin(), env.end());
    QVERIFY2(*quiet > 0.1f, qPrintable(QString("silent at %1 s").arg(join - 0.5 + (quiet - env.begin()) / double(rate))));
    float steepest = 0;
    size_t at = 0;
    for (size_t i = 1; i < around.size(); ++i)
        if (std::fabs(around[i] - around[i - 1]) > steepest) {
            steepest = std::fabs(around[i] - around[i - 1]);
            at = i;
        }
    const double sineStep = 0.5 * twoPi * 660.0 * shift / rate;
    QVERIFY2(steepest < 2.0 * sineStep, qPrintable(QString("a step of %1 at %2 s").arg(steepest).arg(join - 0.5 + at / double(rate))));
    const double after = ZeroCrossingHz(Slice(left, join + 0.2, join + 2.0));
    QVERIFY2(std::fabs(after - 660.0 * shift) < 660.0 * shift * 0.005, qPrintable("song 2: " + Hz(after)));
}

void PlayerTransitions::clickKeepsItsPitchAndFollowsTheTempo_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("semitones");
    QTest::addColumn<bool>("asRange"); // transposition from the change log, not the mixer
    QTest::newRow("as recorded") << 1.0 << 0 << false;
    QTest::newRow("an octave up") << 1.0 << 12 << false;
    QTest::newRow("80 % and a tone up") << 0.8 << 2 << false;
    QTest::newRow("half speed and a fourth down") << 0.5 << -5 << false;
    QTest::newRow("a fifth up over a range") << 1.0 << 7 << true;
}

void PlayerTransitions::clickKeepsItsPitchAndFollowsTheTempo()
{
    QFETCH(double, scale);
    QFETCH(int, semitones);
    QFETCH(bool, asRange);
    std::vector<EventPtr> events;
    if (asRange)
        events.push_back(std::make_shared<CL::Transpose>(0u, 8 * bar, 1u, semitones));
    // The stem runs through the stretcher, muted: the click alone is heard.
    AudioRig rig({Song("1", 120.0, 8, "tone.wav")}, events);
    rig.player->SetClickVolume(127);
    rig.player->SetTrackIsMuted(1, true);
    QVERIFY(rig.Prime(512));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    rig.player->SetTempoScale(scale);
    if (!asRange)
        rig.player->SetTransposition(semitones);
    rig.player->UpdateOnce();
    rig.player->Play();
    std::vector<float> out;
    const double beat = 0.5 / scale;
    QVERIFY(rig.out->Stream(*rig.clock, 8.5 * beat, 512, out));
    const std::vector<float> left = Left(out, 0);
    const std::vector<size_t> onsets = Onsets(left);
    QCOMPARE(onsets.size(), size_t(9));
    for (size_t i = 0; i < onsets.size(); ++i) {
        if (i > 0) {
            const double gap = static_cast<double>(onsets[i] - onsets[i - 1]) / rate;
            QVERIFY2(std::fabs(gap - beat) < 0.001, qPrintable(QString("beat %1 after %2 s").arg(i).arg(gap)));
        }
        const double hz = ZeroCrossingHz(std::vector<float>(left.begin() + static_cast<std::ptrdiff_t>(onsets[i]),
                                                            left.begin() + static_cast<std::ptrdiff_t>(onsets[i] + rate / 50)));
        const double expected = i % 4 == 0 ? 1760.0 : 1320.0; // the bar's first beat higher
        QVERIFY2(std::fabs(hz - expected) < expected * 0.005,
                 qPrintable(QString("beat %1: %2, not %3").arg(i).arg(Hz(hz), Hz(expected))));
    }
}

void PlayerTransitions::jumpsAreCrossfaded_data()
{
    QTest::addColumn<QString>("jump");
    QTest::addColumn<unsigned>("frames");
    QTest::addColumn<int>("bars"); // where the path is when the stream ends, against no jump
    QTest::newRow("a cut") << "cut" << 512u << 1;
    QTest::newRow("a cut, 480 frames") << "cut" << 480u << 1;
    QTest::newRow("a repeat") << "repeat" << 512u << -1;
    QTest::newRow("a vamp's loop") << "vamp loop" << 480u << -1;
    QTest::newRow("a vamp exit") << "vamp exit" << 512u << -1;
    QTest::newRow("a seek") << "seek" << 512u << 2;
}

void PlayerTransitions::jumpsAreCrossfaded()
{
    QFETCH(QString, jump);
    QFETCH(unsigned, frames);
    QFETCH(int, bars);
    // An eighth of a cycle more than whole cycles in each bar: a jump by bars
    // lands the tone off its phase, a step unless crossfaded (and the bar
    // lines of the jumps here are off the tone's zero crossings).
    const double hz = 440.0625;
    std::vector<EventPtr> events;
    if (jump == "cut")
        events.push_back(std::make_shared<CL::Cut>(2 * bar, 3 * bar, 1u, 0));
    else if (jump == "repeat")
        events.push_back(std::make_shared<CL::Repeat>(bar, 2 * bar, 1u, 2));
    else if (jump == "vamp loop")
        events.push_back(std::make_shared<CL::Vamp>(bar, 2 * bar, 1u, 2));
    else if (jump == "vamp exit")
        events.push_back(std::make_shared<CL::Vamp>(bar, 2 * bar, 1u, 0));
    AudioRig rig({Song("1", 120.0, 12, "quarter.wav")}, events,
                 [&](const QTemporaryDir& dir) { WriteTone(dir.filePath("quarter.wav"), hz, 30.0); });
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(frames));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    rig.player->Play();
    std::vector<float> out;
    double seconds = 0;
    auto stream = [&](double s) {
        QVERIFY(rig.out->Stream(*rig.clock, s, frames, out));
        seconds += s;
    };
    if (jump == "vamp exit") {
        stream(5.0); // the second pass of bar 2, half way
        rig.player->FlowControlExit();
        stream(2.0);
    } else if (jump == "seek") {
        stream(2.5);
        rig.player->Seek(5 * bar);
        stream(2.5);
    } else {
        stream(7.0);
    }
    // Where the path is, as heard: the jump did happen.
    const double latency = 3.0 * frames / rate;
    const double plain = (seconds - latency) * 960.0;
    const double expected = jump == "seek" ? 5 * bar + (2.5 - latency) * 960.0 : plain + bars * double(bar);
    const uint32_t tick = rig.player->GetTickIndex();
    QVERIFY2(std::fabs(tick - expected) < 100, qPrintable(QString("at tick %1, not %2").arg(tick).arg(expected)));

    // No step anywhere beyond a clean sine's, the start's fade-in past.
    const std::vector<float> left = Left(out, static_cast<size_t>((latency + 0.1) * rate));
    const float peak = Peak(left);
    QVERIFY(peak > 0.4f);
    const double clean = 2.0 * peak * std::sin(3.141592653589793 * hz / rate);
    double worst = 0;
    size_t at = 0;
    for (size_t i = 1; i < left.size(); ++i) {
        const double step = std::fabs(static_cast<double>(left[i]) - left[i - 1]);
        if (step > worst) {
            worst = step;
            at = i;
        }
    }
    QVERIFY2(worst <= clean * 1.5,
             qPrintable(QString("a step of %1 (a clean sine's: %2) at %3 s")
                            .arg(worst)
                            .arg(clean)
                            .arg(latency + 0.1 + static_cast<double>(at) / rate)));
}

QTEST_GUILESS_MAIN(PlayerTransitions)
#include "tst_player_transitions.moc"
