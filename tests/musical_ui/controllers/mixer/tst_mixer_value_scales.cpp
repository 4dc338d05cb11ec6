/*
 * Pins the conversions between the values the mixer view works with (pan from -1 to 1, slider
 * positions, decibels, percentages) and the raw player values from 0 to 127. Most tests feed a
 * table or a few fixed points through a free function and compare the result, including input
 * beyond the ends and not-a-number. One test runs all 128 raw values to the view's scale and back.
 * The functions are called without any set-up or shared state.
 */
#include "mixer_value_scales.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace kivo::qt;

class TestMixerValueScales : public QObject
{
    Q_OBJECT

private slots:
    void pan_to_player_data()
    {
        QTest::addColumn<double>("pan");
        QTest::addColumn<int>("raw");
        // The middle of 0 to 127 is 63.5, and the expected result drops the fraction: (0 + 1) / 2
        // * 127 gives 63.
        QTest::newRow("centre") << 0.0 << 63;
        QTest::newRow("left") << -1.0 << 0;
        QTest::newRow("right") << 1.0 << 127;
        QTest::newRow("past left") << -3.0 << 0;
        QTest::newRow("past right") << 2.5 << 127;
        // Converting NaN to an integer is undefined in C++, so the function has to settle on a
        // result before the cast; this row fixes it at 0.
        QTest::newRow("not a number") << std::nan("") << 0;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << 0;
    }
    void pan_to_player()
    {
        QFETCH(double, pan);
        QFETCH(int, raw);
        QCOMPARE(int(RawFromPan(pan)), raw);
    }

    void pan_from_player()
    {
        // No raw value is an exact centre: 64 / 127 * 2 - 1 is 0.0079 and 63 gives the same amount
        // below zero.
        QVERIFY(std::abs(PanFromRaw(64) - 0.0079f) < 1e-4f);
        QVERIFY(std::abs(PanFromRaw(63) + 0.0079f) < 1e-4f);
        QCOMPARE(PanFromRaw(0), -1.0f);
        QCOMPARE(PanFromRaw(127), 1.0f);
    }

    void volume_to_player_data()
    {
        QTest::addColumn<float>("position");
        QTest::addColumn<int>("raw");
        QTest::newRow("0 dB") << 1.0f << 127;
        // The raw value goes with the square root of the gain: sqrt(0.501187) * 127 is 89.9, cut
        // to 89.
        QTest::newRow("-6 dB") << 0.7866278611f << 89;
        // The lowest slider position must stay apart from silence: -80 dB is a gain of 0.0001, and
        // 0.01 * 127 = 1.27 gives 1.
        QTest::newRow("slider minimum -80 dB") << 0.04076220398f << 1;
        QTest::newRow("zero") << 0.0f << 0;
        QTest::newRow("negative") << -0.5f << 0;
        QTest::newRow("above 0 dB") << 2.0f << 127;
        QTest::newRow("not a number") << float(std::nan("")) << 0;
    }
    void volume_to_player()
    {
        QFETCH(float, position);
        QFETCH(int, raw);
        QCOMPARE(int(RawFromLinearVolume(LinearFromVolumePosition(position))), raw);
    }

    void volume_position_to_linear()
    {
        QCOMPARE(LinearFromVolumePosition(1.0f), 1.0);
        QVERIFY(std::abs(LinearFromVolumePosition(0.7866278611f) - 0.501187) < 1e-5);
        QCOMPARE(LinearFromVolumePosition(0.0f), 0.0);
    }

    void volume_from_player()
    {
        QCOMPARE(VolumePositionFromRaw(127), 1.0f);
        QCOMPARE(VolumePositionFromRaw(0), 0.0f);
        // raw 89 is -6.18 dB
        QVERIFY(std::abs(VolumePositionFromRaw(89) - 0.7809f) < 1e-3f);
    }

    // A value read from the player and sent back unchanged by the view must
    // reach the player as the same value.
    void round_trip_without_drift()
    {
        // Raw values are cut, not rounded, so a float error that turned 63 into 62.99999 would
        // come back as 62. Every value is tried because such an error may strike just a few of
        // them.
        for (int raw = 0; raw <= 127; ++raw) {
            const auto r = std::uint8_t(raw);
            QCOMPARE(int(RawFromPan(PanFromRaw(r))), raw);
            QCOMPARE(int(RawFromLinearVolume(LinearFromVolumePosition(VolumePositionFromRaw(r)))), raw);
        }
    }

    void click_volume_data()
    {
        QTest::addColumn<double>("decibels");
        QTest::addColumn<int>("raw");
        QTest::addColumn<double>("linear");
        QTest::newRow("0 dB") << 0.0 << 127 << 1.0;
        QTest::newRow("-6 dB") << -6.0 << 89 << 0.501187;
        // 10^(-15/20) is 0.177828, its square root 0.4217, and times 127 that is 53.56, cut to 53.
        QTest::newRow("slider minimum -15 dB") << -15.0 << 53 << 0.177828;
        QTest::newRow("-20 dB") << -20.0 << 40 << 0.1;
        // Only the raw value is limited. The gain keeps its full 10^(12/20) = 3.981072, so the way
        // back to decibels still gives 12.
        QTest::newRow("above 0 dB is limited") << 12.0 << 127 << 3.981072;
    }
    void click_volume()
    {
        QFETCH(double, decibels);
        QFETCH(int, raw);
        QFETCH(double, linear);
        QCOMPARE(int(RawClickVolumeFromDb(decibels)), raw);
        QVERIFY(std::abs(LinearFromDb(decibels) - linear) < 1e-5);
        QVERIFY(std::abs(DbFromLinear(LinearFromDb(decibels)) - decibels) < 1e-9);
    }

    void click_slider_position()
    {
        QCOMPARE(VolumePositionFromDb(DbFromLinear(1.0)), 1.0);
        // A gain of 0.1 is -20 dB, which sits at about 0.449 of the slider's travel.
        QVERIFY(std::abs(VolumePositionFromDb(DbFromLinear(0.1)) - 0.449) < 1e-3);
    }

    void tempo_and_transposition()
    {
        // The argument is a change in percent: 10 gives 1 + 10 / 100 = 1.1.
        QCOMPARE(TempoScaleFactor(10.0), 1.1);
        QCOMPARE(TempoScaleFactor(-50.0), 0.5);
        QCOMPARE(TempoScaleFactor(0.0), 1.0);
        // Fractions are cut towards zero, so 2.7 and -2.7 give 2 and -2. NaN becomes 0 and a value
        // too large for int stops at its maximum.
        QCOMPARE(TranspositionSemitones(2.7), 2);
        QCOMPARE(TranspositionSemitones(-2.7), -2);
        QCOMPARE(TranspositionSemitones(std::nan("")), 0);
        QCOMPARE(TranspositionSemitones(1e300), std::numeric_limits<int>::max());
    }
};

// Runs without an application object, which these plain functions do not need.
QTEST_APPLESS_MAIN(TestMixerValueScales)
#include "tst_mixer_value_scales.moc"
