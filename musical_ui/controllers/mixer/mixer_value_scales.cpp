#include "mixer_value_scales.h"

#include <cmath>
#include <limits>

namespace kivo::qt {

namespace {

constexpr double kRawMax = 127.0;
constexpr double kDbToRaw = 0.0575;
constexpr double kPositionDb = 25.0;
// Values read from the player travel through single-precision floats in the
// models and views; without this allowance a value sent back unchanged can
// land just below its integer and be truncated to the one below.
constexpr double kTruncationAllowance = 1e-3;

std::uint8_t TruncatedRaw(double value)
{
    if (!(value > 0.0)) // also NaN
        return 0;
    const double truncated = std::trunc(value + kTruncationAllowance);
    return truncated >= kRawMax ? std::uint8_t(kRawMax) : std::uint8_t(truncated);
}

} // namespace

float PanFromRaw(std::uint8_t raw)
{
    return float(raw / kRawMax * 2.0 - 1.0);
}

std::uint8_t RawFromPan(double pan)
{
    return TruncatedRaw((pan + 1.0) * 0.5 * kRawMax);
}

float VolumePositionFromRaw(std::uint8_t raw)
{
    if (raw == 0)
        return 0.0f;
    return float(std::exp(std::log(raw / kRawMax) / kDbToRaw / kPositionDb));
}

double LinearFromVolumePosition(float position)
{
    if (!(position > 0.0f))
        return 0.0;
    return std::pow(10.0, double(std::log(position)) * kPositionDb / 20.0);
}

std::uint8_t RawFromLinearVolume(double linear)
{
    if (!(linear > 0.0))
        return 0;
    return TruncatedRaw(kRawMax * std::exp(20.0 * std::log10(linear) * kDbToRaw));
}

std::uint8_t RawClickVolumeFromDb(double decibels)
{
    return TruncatedRaw(kRawMax * std::exp(kDbToRaw * decibels));
}

double DbFromLinear(double linear)
{
    return 20.0 * std::log10(linear);
}

double LinearFromDb(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

double VolumePositionFromDb(double decibels)
{
    return std::exp(decibels / kPositionDb);
}

double TempoScaleFactor(double percent)
{
    return percent * 0.01 + 1.0;
}

int TranspositionSemitones(double value)
{
    if (std::isnan(value))
        return 0;
    // Out-of-range doubles cannot become an int; the view sends -6..6.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace kivo::qt
