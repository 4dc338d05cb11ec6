// The stretched path (tempo scale, transposition) measured on rendered
// audio: what the stretcher library prints, the steps at starts and joins,
// and a held tone's pitch and length.
#include "audio_rig.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/wav_file.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace kivo::player;
using namespace audio_rig;

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr uint32_t bar = 1920; // 2 s at 120 BPM

// What the process writes to stderr meanwhile, the stretcher library's
// warnings among it.
class StderrCapture
{
public:
    explicit StderrCapture(const QString& path)
        : path_(path)
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { Restore(); }
    QByteArray Text()
    {
        Restore();
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    QString path_;
    int saved_ = -1;
};

// How far each sample leaves the course a steady tone of hz sets through the
// two before it (zero for any such tone, whatever its level and phase); the
// largest over x, against level. A fade or a crossfade barely moves it, a
// step does.
double WorstStep(const std::vector<float>& x, double hz, double level, size_t& at)
{
    const double c = 2.0 * std::cos(twoPi * hz / rate);
    double worst = 0;
    for (size_t i = 2; i < x.size(); ++i) {
        const double d = std::fabs(x[i] - c * x[i - 1] + x[i - 2]);
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    return worst / level;
}

// The tone's level: the mean amplitude of a 0.1 s stretch from frame from.
double Level(const std::vector<float>& x, size_t from)
{
    double sum = 0;
    const size_t n = rate / 10;
    for (size_t i = from; i < from + n && i < x.size(); ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(2.0 * sum / n);
}

double BarHz(int bar)
{
    return 440.0 * std::pow(2.0, bar / 24.0);
}

// A tone that steps up a quarter tone at each bar line (2 s), its phase
// running on: where the music is shows in its pitch.
void WriteBarTones(const QString& path, double seconds)
{
    AudioClip clip;
    clip.sampleRate = rate;
    clip.samples.resize(static_cast<size_t>(seconds * rate));
    double phase = 0;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        clip.samples[i] = static_cast<float>(0.5 * std::sin(phase));
        phase += twoPi * BarHz(static_cast<int>(i / (2 * rate))) / rate;
    }
    WavFile::Write(path.toStdString(), clip);
}

// A 440 Hz tone of toneSeconds between quietSeconds of silence, its level
// swelling and ebbing swellHz times a second: where the swells come shows
// how long the stretched tone lasts, from frame to frame of it rather than
// from its edges, which the stretcher blurs over its window.
constexpr double toneHz = 440.0;
constexpr double swellHz = 8.0;
constexpr double quietSeconds = 0.25;
constexpr double toneSeconds = 1.5;

void WriteSwellingTone(const QString& path)
{
    AudioClip clip;
    clip.sampleRate = rate;
    clip.samples.resize(static_cast<size_t>((2 * quietSeconds + toneSeconds) * rate));
    const auto from = static_cast<size_t>(quietSeconds * rate);
    for (size_t i = from; i < from + static_cast<size_t>(toneSeconds * rate); ++i) {
        const double t = static_cast<double>(i - from) / rate;
        const double level = 0.5 * (0.7 + 0.3 * std::sin(twoPi * swellHz * t));
        clip.samples[i] = static_cast<float>(level * std::sin(twoPi * toneHz * t));
    }
    WavFile::Write(path.toStdString(), clip);
}

// The upward zero crossings of x from frame from to frame to, each placed
// between samples; the spacing of a line fitted through them.
double CrossingPeriod(const std::vector<float>& x, size_t from, size_t to)
{
    std::vector<double> at;
    for (size_t i = from + 1; i < to && i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0)
            at.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    if (at.size() < 3)
        return 0.0;
    const auto n = static_cast<double>(at.size());
    double sk = 0, st = 0, skk = 0, skt = 0;
    for (size_t k = 0; k < at.size(); ++k) {
        const auto kd = static_cast<double>(k);
        sk += kd;
        st += at[k];
        skk += kd * kd;
        skt += kd * at[k];
    }
    return (n * skt - sk * st) / (n * skk - sk * sk);
}

// The tone's level frame by frame: the square root of its mean energy over
// a centred 20 ms window.
std::vector<double> Envelope(const std::vector<float>& x)
{
    const size_t w = rate / 50;
    std::vector<double> sum(x.size() + 1, 0.0), level(x.size(), 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        sum[i + 1] = sum[i] + static_cast<double>(x[i]) * x[i];
    for (size_t i = w / 2; i + w / 2 < x.size(); ++i)
        level[i] = std::sqrt((sum[i + w / 2] - sum[i - w / 2]) / static_cast<double>(w));
    return level;
}

// The frequency of a swell in level from frame from to frame to, near
// hz: how fast its phase at hz moves from the first half to the second.
double SwellHz(const std::vector<double>& level, size_t from, size_t to, double hz)
{
    const double w = twoPi * hz / rate;
    // Halves of whole periods, so that the level's mean drops out.
    const auto period = rate / hz;
    const auto half = static_cast<size_t>(std::floor((to - from) / 2 / period) * period);
    double phases[2] = {};
    for (int h = 0; h < 2; ++h) {
        const size_t a = from + h * (to - from - half);
        double re = 0, im = 0;
        for (size_t i = a; i < a + half; ++i) {
            re += level[i] * std::cos(w * static_cast<double>(i));
            im -= level[i] * std::sin(w * static_cast<double>(i));
        }
        phases[h] = std::atan2(im, re);
    }
    const double turn = std::remainder(phases[1] - phases[0], twoPi);
    return hz + turn / twoPi * rate / static_cast<double>(to - from - half);
}

} // namespace

class PlayerStretch : public QObject
{
    Q_OBJECT

private slots:
    void stretcherWarnsNothing_data();
    void stretcherWarnsNothing();
    void startsAndJoinsAreClean_data();
    void startsAndJoinsAreClean();
    void inTuneAndInTime_data();
    void inTuneAndInTime();
    void stretchersOnlyWhereStretched_data();
    void stretchersOnlyWhereStretched();
};

void PlayerStretch::stretcherWarnsNothing_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("semitones");
    QTest::addColumn<bool>("asRange"); // over bar 2, from the change log
    QTest::newRow("80 % and a tone up") << 0.8 << 2 << false;
    QTest::newRow("an octave up") << 1.0 << 12 << false;
    QTest::newRow("80 % and a tone up over a range") << 0.8 << 2 << true;
    QTest::newRow("an octave up over a range") << 1.0 << 12 << true;
}

void PlayerStretch::stretcherWarnsNothing()
{
    QFETCH(double, scale);
    QFETCH(int, semitones);
    QFETCH(bool, asRange);
    std::vector<EventPtr> events;
    if (asRange) {
        if (scale != 1.0)
            events.push_back(std::make_shared<CL::TempoScale>(bar, 2 * bar, 1u, scale));
        events.push_back(std::make_shared<CL::Transpose>(bar, 2 * bar, 2u, semitones));
    }
    AudioRig rig({Song("1", 120.0, 8, "tone.wav")}, events);
    rig.player->SetClickVolume(0);
    // Pulled as fast as it goes, a busy machine's stem reader fell behind:
    // an underrun of the test's making, not the stretcher's.
    rig.out->speedLimit = 2.0;
    QVERIFY(rig.Prime(512));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    if (!asRange) {
        rig.player->SetTempoScale(scale);
        rig.player->SetTransposition(semitones);
        rig.player->UpdateOnce();
    }
    const uint64_t dropouts = Engine::StemUnderruns();
    // At the pace of a device: the spare stretcher for the next change is
    // made by a thread at normal priority in the time the music gives it.
    rig.out->speedLimit = 1.0;
    std::vector<float> out;
    StderrCapture capture(rig.dir.filePath("stderr.txt"));
    rig.player->Play();
    QVERIFY(rig.out->Stream(*rig.clock, 1.5, 512, out));
    // A change of settings while playing, a seek, and on over the range.
    rig.player->SetTransposition(asRange ? 1 : semitones - 1);
    QVERIFY(rig.out->Stream(*rig.clock, 1.0, 512, out));
    rig.player->Seek(bar / 2);
    QVERIFY(rig.out->Stream(*rig.clock, 3.0 / scale, 512, out));
    const QByteArray text = capture.Text();
    QVERIFY2(!text.contains("RingBuffer"), text.left(400).constData());
    QVERIFY(Peak(Left(out, 0)) > 0.1f); // it did play
    QCOMPARE(Engine::StemUnderruns(), dropouts);
}

void PlayerStretch::startsAndJoinsAreClean_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("semitones");
    const QStringList events = {"play after a seek", "continue after pause", "seek in play", "skip hold",
                                "cut", "repeat", "vamp"};
    struct Settings
    {
        const char* name;
        double scale;
        int semitones;
    };
    for (const Settings& s : {Settings{"as recorded", 1.0, 0}, Settings{"80 % and a tone up", 0.8, 2},
                              Settings{"an octave up", 1.0, 12}})
        for (const QString& e : events)
            QTest::newRow(qPrintable(e + ", " + s.name)) << e << s.scale << s.semitones;
}

void PlayerStretch::startsAndJoinsAreClean()
{
    QFETCH(QString, event);
    QFETCH(double, scale);
    QFETCH(int, semitones);
    std::vector<EventPtr> events;
    if (event == "skip hold")
        events.push_back(std::make_shared<CL::Fermata>(bar, 2 * bar, 1u, 0));
    else if (event == "cut")
        events.push_back(std::make_shared<CL::Cut>(2 * bar, 3 * bar, 1u, 0));
    else if (event == "repeat")
        events.push_back(std::make_shared<CL::Repeat>(bar, 2 * bar, 1u, 2));
    else if (event == "vamp")
        events.push_back(std::make_shared<CL::Vamp>(bar, 2 * bar, 1u, 2));
    AudioRig rig({Song("1", 120.0, 12, "bars.wav")}, events,
                 [&](const QTemporaryDir& dir) { WriteBarTones(dir.filePath("bars.wav"), 30.0); });
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    rig.player->SetTempoScale(scale);
    rig.player->SetTransposition(semitones);
    rig.player->UpdateOnce();
    std::vector<float> out;
    auto stream = [&](double seconds) { QVERIFY(rig.out->Stream(*rig.clock, seconds / scale, 512, out)); };
    if (event == "play after a seek")
        rig.player->Seek(3 * bar + 240);
    rig.player->Play();
    if (event == "continue after pause") {
        stream(1.6);
        rig.player->Pause(false);
        stream(0.4);
        rig.player->Continue();
        stream(1.0);
    } else if (event == "seek in play") {
        stream(1.3);
        rig.player->Seek(5 * bar + 300);
        stream(1.0);
    } else if (event == "skip hold") {
        stream(4.5); // the hold at bar 3
    } else if (event == "play after a seek") {
        stream(1.5);
    } else {
        stream(5.0); // over the jump at bar 3
    }
    rig.player->Stop();
    const std::vector<float> left = Left(out, 0);
    // Everything from the first start on: starts, fades and joins alike (a
    // quarter tone off the tone the course is set by leaves it by 0.1 % at
    // most).
    const double shift = std::pow(2.0, semitones / 12.0);
    const double heardHz = BarHz(0) * shift;
    size_t first = 0;
    while (first < left.size() && std::fabs(left[first]) < 1e-4f)
        ++first;
    QVERIFY(first + rate < left.size());
    const double level = Level(left, first + rate / 2);
    QVERIFY2(level > 0.2, qPrintable(QString::number(level)));
    size_t at = 0;
    const double worst = WorstStep(left, heardHz, level, at);
    qInfo("largest step %.2f %% of the level at %.4f s", 100 * worst, static_cast<double>(at) / rate);
    QVERIFY2(worst < 0.02, qPrintable(QString("a step of %1 % at %2 s").arg(100 * worst).arg(double(at) / rate)));
    // And the music went where the event takes it: its last 0.4 s are in
    // this bar, or silent in a hold.
    const std::vector<float> last(left.end() - static_cast<std::ptrdiff_t>(rate * 2 / 5), left.end());
    if (event == "skip hold") {
        QVERIFY2(Peak(last) < 0.01 * level, qPrintable(QString::number(Peak(last))));
        return;
    }
    const int lastBar = event == "play after a seek" ? 3
        : event == "continue after pause"            ? 1
        : event == "seek in play"                    ? 5
        : event == "cut"                             ? 3
                                                     : 1; // the repeat and the vamp went back
    const double endHz = ZeroCrossingHz(last);
    QVERIFY2(std::fabs(endHz / (BarHz(lastBar) * shift) - 1.0) < 0.005,
             qPrintable(QString("%1 Hz at the end, not bar %2's %3 Hz").arg(endHz).arg(lastBar).arg(BarHz(lastBar) * shift)));
}

void PlayerStretch::inTuneAndInTime_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("semitones");
    for (const double scale : {1.0, 0.8, 0.5, 1.25})
        for (const int semitones : {0, 2, 12, -12})
            QTest::newRow(qPrintable(QString("%1 %, %2 semitones").arg(scale * 100).arg(semitones)))
                << scale << semitones;
}

void PlayerStretch::inTuneAndInTime()
{
    QFETCH(double, scale);
    QFETCH(int, semitones);
    AudioRig rig({Song("1", 120.0, 2, "swells.wav")}, {},
                 [](const QTemporaryDir& dir) { WriteSwellingTone(dir.filePath("swells.wav")); });
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    rig.player->SetTempoScale(scale);
    rig.player->SetTransposition(semitones);
    rig.player->UpdateOnce();
    std::vector<float> left;
    QVERIFY(rig.PlayHeard((2 * quietSeconds + toneSeconds) / scale, left));
    // The steady part: clear of the edges, where the stretcher's window
    // still holds silence.
    const auto from = static_cast<size_t>((quietSeconds / scale + 0.1) * rate);
    const auto to = static_cast<size_t>(((quietSeconds + toneSeconds) / scale - 0.1) * rate);
    QVERIFY(to < left.size());
    const double wantHz = toneHz * std::pow(2.0, semitones / 12.0);
    const double hz = rate / CrossingPeriod(left, from, to);
    const double cents = 1200.0 * std::log2(hz / wantHz);
    const double wantSeconds = toneSeconds / scale;
    const double seconds = wantSeconds * swellHz * scale / SwellHz(Envelope(left), from, to, swellHz * scale);
    qInfo("%+.2f cents, %.4f s for %.4f s", cents, seconds, wantSeconds);
    QVERIFY2(std::fabs(cents) < 3.0, qPrintable(QString("%1 Hz, %2 cents off %3 Hz").arg(hz).arg(cents).arg(wantHz)));
    QVERIFY2(std::fabs(seconds - wantSeconds) < 0.002,
             qPrintable(QString("the tone lasts %1 s, not %2 s").arg(seconds).arg(wantSeconds)));
}

void PlayerStretch::stretchersOnlyWhereStretched_data()
{
    // Stretchers alive before bar 2, within it (where a range is) and after.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("within");
    QTest::addColumn<bool>("after");
    QTest::newRow("as recorded") << "none" << false << false << false;
    QTest::newRow("80 % over bar 2") << "tempo range" << false << true << false;
    QTest::newRow("a tone up over bar 2") << "transposition range" << false << true << false;
    QTest::newRow("80 % from the mixer") << "mixer tempo" << true << true << true;
}

void PlayerStretch::stretchersOnlyWhereStretched()
{
    QFETCH(QString, setting);
    QFETCH(bool, before);
    QFETCH(bool, within);
    QFETCH(bool, after);
    std::vector<EventPtr> events;
    if (setting == "tempo range")
        events.push_back(std::make_shared<CL::TempoScale>(bar, 2 * bar, 1u, 0.8));
    else if (setting == "transposition range")
        events.push_back(std::make_shared<CL::Transpose>(bar, 2 * bar, 1u, 2));
    AudioRig rig({Song("1", 120.0, 8, "tone.wav")}, events);
    rig.player->SetClickVolume(0);
    QVERIFY(rig.Prime(512));
    QTRY_VERIFY_WITH_TIMEOUT(Engine::DecodedSamples() > 0, 5000);
    const double scale = setting == "mixer tempo" ? 0.8 : 1.0;
    rig.player->SetTempoScale(scale);
    rig.player->UpdateOnce();
    const int alive = Engine::LiveStretchers();
    const uint64_t underruns = Engine::StemUnderruns();
    std::vector<float> out;
    rig.player->Play();
    // Bar 2 is 2 s to 4 s of the song, 2.5 s long at 80 %.
    QVERIFY(rig.out->Stream(*rig.clock, 1.2 / scale, 512, out));
    QCOMPARE(Engine::LiveStretchers() > alive, before);
    QVERIFY(rig.out->Stream(*rig.clock, 1.8 / scale, 512, out));
    QCOMPARE(Engine::LiveStretchers() > alive, within);
    QVERIFY(rig.out->Stream(*rig.clock, 2.5 / scale, 512, out));
    QCOMPARE(Engine::LiveStretchers() > alive, after);
    rig.player->Stop();
    QCOMPARE(Engine::StemUnderruns(), underruns);
    // Into the stretched bar and out of it without a step (the tone keeps
    // its pitch at another tempo).
    const std::vector<float> left = Left(out, 0);
    const double level = Level(left, rate);
    QVERIFY2(level > 0.2, qPrintable(QString::number(level)));
    if (setting != "transposition range") {
        size_t at = 0;
        const std::vector<float> played(left.begin() + rate / 2, left.end());
        const double worst = WorstStep(played, toneHz, level, at);
        QVERIFY2(worst < 0.02, qPrintable(QString("a step of %1 % at %2 s").arg(100 * worst).arg(0.5 + double(at) / rate)));
    }
}

QTEST_GUILESS_MAIN(PlayerStretch)
#include "tst_player_stretch.moc"
