// The output's level where the stems, the click and the volume add up past
// full scale: no hard clip, and nothing changed where the sum stays below.
#include "audio_rig.h"
#include "devices/output_limiter.h"

#include "kivo_player_core/wav_file.h"

#include <QTest>

#include <cmath>

using namespace kivo::player;
using namespace audio_rig;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kStemHz = 110.0;

void WriteSine(const QString& path, double amplitude, double seconds)
{
    AudioClip clip;
    clip.sampleRate = rate;
    clip.samples.resize(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = static_cast<float>(amplitude * std::sin(kTwoPi * kStemHz * i / rate));
    WavFile::Write(path.toStdString(), clip);
}

// The stereo output of a song of one sine stem of amplitude stem (none for
// 0), the click at click, the volume at volume; from the heard start.
std::vector<float> Render(double stem, int click, double volume, double seconds)
{
    AudioRig rig({Song("1", 120.0, 20, stem > 0 ? "sine.wav" : "")}, {}, [stem](const QTemporaryDir& dir) {
        if (stem > 0)
            WriteSine(dir.filePath("sine.wav"), stem, 10.0);
    });
    rig.player->SetClickVolume(static_cast<uint8_t>(click));
    rig.player->SetVolume(volume, kivo_audio::Linear);
    std::vector<float> stereo;
    if (!rig.Prime(512) || !rig.PlayHeardStereo(seconds, stereo))
        return {};
    return stereo;
}

size_t AtTheRails(const std::vector<float>& x)
{
    return static_cast<size_t>(std::count_if(x.begin(), x.end(), [](float v) { return std::fabs(v) >= 0.999f; }));
}

// The longest run of one channel's loud samples that stand still, as a clip's top does.
size_t LongestFlatTop(const std::vector<float>& stereo)
{
    size_t longest = 0, run = 0;
    for (size_t i = 2; i < stereo.size(); i += 2) {
        run = std::fabs(stereo[i]) > 0.5f && stereo[i] == stereo[i - 2] ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// What is left of the left channel once the best fit of the stem's sine
// is taken out, against that sine's level (RMS ratio).
double Distortion(const std::vector<float>& stereo, size_t fromFrame)
{
    double sinSum = 0, cosSum = 0, norm = 0;
    const std::vector<float> x = Left(stereo, fromFrame);
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = kTwoPi * kStemHz * i / rate;
        sinSum += x[i] * std::sin(w);
        cosSum += x[i] * std::cos(w);
        norm += std::sin(w) * std::sin(w);
    }
    const double a = sinSum / norm, b = cosSum / norm;
    double residual = 0, fit = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double w = kTwoPi * kStemHz * i / rate;
        const double f = a * std::sin(w) + b * std::cos(w);
        residual += (x[i] - f) * (x[i] - f);
        fit += f * f;
    }
    return std::sqrt(residual / fit);
}

} // namespace

class TestOutputLimiter : public QObject
{
    Q_OBJECT

private slots:
    void loud_sum_is_not_clipped_data()
    {
        QTest::addColumn<double>("stem");
        QTest::addColumn<int>("click");
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("tone"); // the stem alone: its shape is kept
        QTest::newRow("a loud stem and the click") << 0.95 << 127 << 1.0 << false;
        QTest::newRow("the volume past full scale") << 0.7 << 0 << 2.0 << true;
    }

    void loud_sum_is_not_clipped()
    {
        QFETCH(double, stem);
        QFETCH(int, click);
        QFETCH(double, volume);
        QFETCH(bool, tone);
        const std::vector<float> out = Render(stem, click, volume, 4.0);
        QVERIFY(!out.empty());
        QVERIFY2(Peak(out) > 0.9f, qPrintable(QString::number(Peak(out)))); // loud all the same
        QCOMPARE(AtTheRails(out), size_t(0));
        QVERIFY2(LongestFlatTop(out) <= 1, qPrintable(QString::number(LongestFlatTop(out))));
        if (tone) {
            // A clip at 1.0 leaves about 10 % of the level as harmonics.
            const double distortion = Distortion(out, rate / 2);
            QVERIFY2(distortion < 0.005, qPrintable(QString::number(distortion)));
        }
    }

    // Below the threshold the sum is the sum of its parts: to the rounding
    // of the renderer's own mix, which may add in another order.
    void quiet_sum_is_unchanged()
    {
        const double seconds = 4.0;
        const std::vector<float> both = Render(0.4, 127, 1.0, seconds);
        const std::vector<float> stem = Render(0.4, 0, 1.0, seconds);
        const std::vector<float> click = Render(0, 127, 1.0, seconds);
        QVERIFY(!both.empty() && both.size() == stem.size() && both.size() == click.size());
        QVERIFY(Peak(both) > 0.8f && Peak(both) < 0.88f);
        QVERIFY(Peak(click) > 0.4f);
        double worst = 0;
        for (size_t i = 0; i < both.size(); ++i)
            worst = std::max(worst, std::fabs(double(both[i]) - (double(stem[i]) + double(click[i]))));
        QVERIFY2(worst < 1e-6, qPrintable(QString::number(worst)));
    }

    void frames_below_the_threshold_pass_bit_for_bit()
    {
        OutputLimiter limiter;
        std::vector<float> frames(2 * 4800);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = OutputLimiter::kThreshold * static_cast<float>(std::sin(0.01 * i));
        frames[100] = OutputLimiter::kThreshold;
        frames[101] = -OutputLimiter::kThreshold;
        const std::vector<float> in = frames;
        limiter.Process(frames.data(), 4800, rate);
        QVERIFY(frames == in);
    }

    // Held for the hold time, then let back: the frames after a peak pass
    // unchanged again once the envelope is below the threshold.
    void a_peak_turns_the_level_down_and_lets_it_back()
    {
        OutputLimiter limiter;
        std::vector<float> frames(2 * rate, 0.5f);
        frames[0] = frames[1] = 2.0f;
        limiter.Process(frames.data(), rate, rate);
        QVERIFY(frames[0] > OutputLimiter::kThreshold && frames[0] <= OutputLimiter::kCeiling);
        const float held = frames[2];
        QCOMPARE(held, 0.5f * OutputLimiter::Knee(2.0f) / 2.0f);
        const auto holdEnd = static_cast<size_t>(OutputLimiter::kHoldSeconds * rate);
        QCOMPARE(frames[2 * holdEnd], held);
        QVERIFY(frames[2 * (holdEnd + 100)] > held);
        // Below the threshold after ln(2 / threshold) release times.
        const auto back = holdEnd + static_cast<size_t>(std::log(2.0 / OutputLimiter::kThreshold)
                                                        * OutputLimiter::kReleaseSeconds * rate) + 2;
        QVERIFY(frames[2 * (back - 10)] < 0.5f);
        QCOMPARE(frames[2 * back], 0.5f);
        QCOMPARE(frames.back(), 0.5f);
    }

    void knee_is_smooth_and_stays_under_the_ceiling()
    {
        const float t = OutputLimiter::kThreshold;
        QVERIFY(std::fabs(OutputLimiter::Knee(t) - t) < 1e-7f);
        // slope 1 where it starts
        QVERIFY(std::fabs((OutputLimiter::Knee(t + 1e-3f) - t) / 1e-3f - 1.0f) < 0.02f);
        float last = t;
        for (float peak = t + 0.01f; peak < 100.0f; peak *= 1.1f) {
            const float k = OutputLimiter::Knee(peak);
            QVERIFY(k >= last && k <= OutputLimiter::kCeiling);
            last = k;
        }
    }

    void infinite_and_nan_samples_do_not_stop_the_output()
    {
        OutputLimiter limiter;
        std::vector<float> frames(2 * rate, 0.5f);
        frames[0] = std::numeric_limits<float>::infinity();
        frames[3] = std::numeric_limits<float>::quiet_NaN();
        limiter.Process(frames.data(), rate, rate);
        QCOMPARE(frames[0], OutputLimiter::kCeiling);
        QCOMPARE(frames.back(), 0.5f);
    }
};

QTEST_GUILESS_MAIN(TestOutputLimiter)
#include "tst_output_limiter.moc"
