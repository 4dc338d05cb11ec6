#pragma once

#include "kivo_player_core/show_data.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::player {

constexpr uint32_t ticksPerQuarter = 480;

// A tempo factor over [start, end).
struct TempoScaleRange
{
    uint32_t start = 0;
    uint32_t end = 0;
    double factor = 1.0;
};

// Clicks per bar over the bars whose bar line lies in [start, end).
struct ClickRange
{
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t count = 0;
};

// One bar line or beat. Bar 0 holds the beats of a pick-up.
struct BeatRecord
{
    uint32_t tick = 0;
    int bar = 0;
    uint32_t beat = 1;
};

// Time and beat grid of one song: ticks to seconds through the tempo map, the
// global tempo scale and the tempo-scale ranges, and the bars and beats from
// the meter map, the start tick and the click ranges.
class SongTiming
{
public:
    SongTiming() = default;
    SongTiming(const SongData& song, double tempoScale, std::vector<TempoScaleRange> scales,
               std::vector<ClickRange> clicks);

    double SecondsAt(uint32_t tick) const;
    // The tick reached after the given seconds from tick 0 (saturates at the last tick).
    uint32_t TickAt(double seconds) const;
    // Seconds at tempo scale 1 and without ranges: the time of the recorded audio.
    double AudioSecondsAt(uint32_t tick) const;
    // TickAt and AudioSecondsAt on fractional ticks, for audio that advances by samples.
    double TickAtExact(double seconds) const;
    double AudioSecondsAtExact(double tick) const;
    // The fractional tick of a time of the recorded audio.
    double TickAtAudio(double audioSeconds) const;
    // Whether any tick plays at other than the recorded tempo.
    bool Scaled() const;

    double BpmAt(uint32_t tick) const;         // from the tempo map
    double ScaleFactorAt(uint32_t tick) const; // global scale times the range's factor
    MeterPoint MeterAt(uint32_t tick) const;
    KeyPoint KeyAt(uint32_t tick) const;

    // The grid, in tick order; with clickEdited the click ranges change the beats.
    const std::vector<BeatRecord>& Beats(bool clickEdited = true) const
    {
        return clickEdited && clickEdited_ ? clickBeats_ : plainBeats_;
    }
    // Index of the last record at or before tick, or -1.
    int IndexAtOrBefore(uint32_t tick, bool clickEdited = true) const;
    // Bar lines (beat 1), click-edited grid.
    std::vector<uint32_t> BarTicks() const;
    // Clicks per bar that a click range over [start, end) may use: divisors and
    // multiples of the meter's beats.
    std::vector<int> ClickValues(uint32_t start, uint32_t end) const;

    uint32_t Length() const { return length_; }

private:
    struct Segment
    {
        uint32_t tick;
        double seconds;
        double secondsPerTick;
        double factor; // global scale times the ranges' factors
    };
    std::vector<BeatRecord> BuildGrid(const std::vector<ClickRange>& clicks) const;
    // At least the records of the grid without click ranges.
    size_t MeterBeatCount() const;
    // The scale factor at each of the ascending edges.
    std::vector<double> FactorsAt(const std::vector<uint32_t>& edges) const;

    uint32_t length_ = 0;
    uint32_t startTick_ = 0;
    std::vector<TempoPoint> tempo_;
    std::vector<MeterPoint> meter_;
    std::vector<KeyPoint> keys_;
    double tempoScale_ = 1.0;
    std::vector<TempoScaleRange> scales_;
    std::vector<Segment> segments_;
    std::vector<Segment> audioSegments_;
    std::vector<BeatRecord> plainBeats_;
    // Only when click ranges change it.
    std::vector<BeatRecord> clickBeats_;
    bool clickEdited_ = false;
};

} // namespace kivo::player
