/*
 * Turns a song's tempo, meter and key maps into lookups between ticks and seconds, and into beat
 * grids for the click. The constructor does the heavy work once: it cuts the song into segments of
 * constant tempo, then builds one grid without click ranges and one with them. There are two
 * parallel clocks, one with the tempo scaling applied and one at the written tempo for recorded
 * audio. The lookups afterwards only search these tables. The map walks stop at the first later
 * point, so the maps must come in tick order.
 */
#include "kivo_player_core/song_timing.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kivo::player {

namespace {

double SecondsPerTick(double bpm)
{
    return 60.0 / (bpm * ticksPerQuarter);
}

// A beat is the meter's denominator note: over 4 it is one quarter long, over 8 half a quarter.
uint32_t TicksPerBeat(const MeterPoint& m)
{
    return ticksPerQuarter * 4 / m.denominator;
}

} // namespace

// Fills missing tempo and meter maps with a default point before anything else, because BpmAt and
// MeterAt read the front element. A scale of zero or less becomes 1.0. The grids come last, since
// BuildGrid needs the meter map, the start tick and the length.
SongTiming::SongTiming(const SongData& song, double tempoScale, std::vector<TempoScaleRange> scales,
                       std::vector<ClickRange> clicks)
    : length_(song.length)
    , startTick_(song.startTick)
    , tempo_(song.tempoMap)
    , meter_(song.meterMap)
    , keys_(song.keyMap)
    , tempoScale_(tempoScale > 0 ? tempoScale : 1.0)
    , scales_(std::move(scales))
{
    if (tempo_.empty())
        tempo_.push_back(TempoPoint{});
    if (meter_.empty())
        meter_.push_back(MeterPoint{});

    // Segment boundaries: tempo changes and the edges of the tempo-scale ranges.
    std::set<uint32_t> edges{0};
    for (const TempoPoint& p : tempo_)
        edges.insert(p.tick);
    for (const TempoScaleRange& r : scales_) {
        edges.insert(r.start);
        edges.insert(r.end);
    }
    double seconds = 0;
    double audioSeconds = 0;
    const Segment* last = nullptr;
    const Segment* lastAudio = nullptr;
    for (uint32_t edge : edges) {
        if (last) {
            // Each edge's time is the previous edge's time plus the stretch between them at the
            // previous segment's speed. The pointers into the vectors are used here before the
            // next push_back can move the elements, then set anew.
            seconds += (edge - last->tick) * last->secondsPerTick;
            audioSeconds += (edge - lastAudio->tick) * lastAudio->secondsPerTick;
        }
        const double bpm = BpmAt(edge);
        // Only the scaled clock takes the scale factor. At 120 bpm with a factor of 0.5, a quarter
        // lasts 1 second here and 0.5 seconds in the audio segments.
        segments_.push_back(Segment{edge, seconds, SecondsPerTick(bpm * ScaleFactorAt(edge))});
        audioSegments_.push_back(Segment{edge, audioSeconds, SecondsPerTick(bpm)});
        last = &segments_.back();
        lastAudio = &audioSegments_.back();
    }
    plainBeats_ = BuildGrid({});
    clickBeats_ = BuildGrid(clicks);
}

// The last point at or before the tick wins; a tick before the first point gets the first point's
// tempo.
double SongTiming::BpmAt(uint32_t tick) const
{
    double bpm = tempo_.front().bpm;
    for (const TempoPoint& p : tempo_) {
        if (p.tick > tick)
            break;
        bpm = p.bpm;
    }
    return bpm;
}

// The song-wide scale and every range covering the tick multiply: 0.8 with a range of 0.5 gives
// 0.4. A range's end tick is already outside it, and factors of zero or less are ignored.
double SongTiming::ScaleFactorAt(uint32_t tick) const
{
    double f = tempoScale_;
    for (const TempoScaleRange& r : scales_)
        if (tick >= r.start && tick < r.end && r.factor > 0)
            f *= r.factor;
    return f;
}

double SongTiming::SecondsAt(uint32_t tick) const
{
    // upper_bound finds the first segment that starts after the tick, so the one before it holds
    // the tick. Stepping back is valid because the first segment starts at tick 0.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](uint32_t t, const Segment& s) { return t < s.tick; });
    const Segment& s = *std::prev(it);
    return s.seconds + (tick - s.tick) * s.secondsPerTick;
}

// The same search as SecondsAt, on the clock that leaves out the tempo scaling.
double SongTiming::AudioSecondsAt(uint32_t tick) const
{
    auto it = std::upper_bound(audioSegments_.begin(), audioSegments_.end(), tick,
                               [](uint32_t t, const Segment& s) { return t < s.tick; });
    const Segment& s = *std::prev(it);
    return s.seconds + (tick - s.tick) * s.secondsPerTick;
}

// Inverse of SecondsAt, rounded down to a whole tick. Times at or before zero give tick 0, which
// also keeps the search past the first segment.
uint32_t SongTiming::TickAt(double seconds) const
{
    if (seconds <= 0)
        return 0;
    auto it = std::upper_bound(segments_.begin(), segments_.end(), seconds,
                               [](double sec, const Segment& s) { return sec < s.seconds; });
    const Segment& s = *std::prev(it);
    const double tick = s.tick + (seconds - s.seconds) / s.secondsPerTick;
    // Checked before the cast, as converting a double that does not fit in uint32_t is undefined.
    if (tick >= 4294967295.0)
        return UINT32_MAX;
    // A hair of tolerance so that the time of a tick maps back onto it.
    return static_cast<uint32_t>(std::floor(tick + 1e-6));
}

double SongTiming::SecondsAtExact(double tick) const
{
    // The clamped whole tick only picks the segment; the sum below uses the unclamped value. So
    // 10.5 keeps its half tick, and a negative tick runs the first segment backwards to a negative
    // time.
    const uint32_t whole = tick <= 0 ? 0u : tick >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(tick);
    auto it = std::upper_bound(segments_.begin(), segments_.end(), whole,
                               [](uint32_t t, const Segment& s) { return t < s.tick; });
    const Segment& s = *std::prev(it);
    return s.seconds + (tick - s.tick) * s.secondsPerTick;
}

// Counterpart of SecondsAtExact on the written-tempo clock, with the same clamping for the segment
// choice.
double SongTiming::AudioSecondsAtExact(double tick) const
{
    const uint32_t whole = tick <= 0 ? 0u : tick >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(tick);
    auto it = std::upper_bound(audioSegments_.begin(), audioSegments_.end(), whole,
                               [](uint32_t t, const Segment& s) { return t < s.tick; });
    const Segment& s = *std::prev(it);
    return s.seconds + (tick - s.tick) * s.secondsPerTick;
}

double SongTiming::TickAtExact(double seconds) const
{
    auto it = std::upper_bound(segments_.begin(), segments_.end(), seconds,
                               [](double sec, const Segment& s) { return sec < s.seconds; });
    // A negative time lies before the first segment, so its tempo is extended backwards: at 0.001
    // seconds per tick, -1 second gives tick -1000. This mirrors SecondsAtExact.
    if (it == segments_.begin())
        return seconds / segments_.front().secondsPerTick;
    const Segment& s = *std::prev(it);
    return s.tick + (seconds - s.seconds) / s.secondsPerTick;
}

// Maps a position in the recording to a tick through the unscaled segments; negative positions
// extend backwards as in TickAtExact.
double SongTiming::TickAtAudio(double audioSeconds) const
{
    auto it = std::upper_bound(audioSegments_.begin(), audioSegments_.end(), audioSeconds,
                               [](double sec, const Segment& s) { return sec < s.seconds; });
    if (it == audioSegments_.begin())
        return audioSeconds / audioSegments_.front().secondsPerTick;
    const Segment& s = *std::prev(it);
    return s.tick + (audioSeconds - s.seconds) / s.secondsPerTick;
}

// Compares with a small tolerance so that rounding in a factor of 1.0 does not count as scaling.
// Ranges that cover no tick are passed over.
bool SongTiming::Scaled() const
{
    if (std::fabs(tempoScale_ - 1.0) > 1e-9)
        return true;
    for (const TempoScaleRange& r : scales_)
        if (r.end > r.start && std::fabs(r.factor - 1.0) > 1e-9)
            return true;
    return false;
}

MeterPoint SongTiming::MeterAt(uint32_t tick) const
{
    MeterPoint m = meter_.front();
    for (const MeterPoint& p : meter_) {
        if (p.tick > tick)
            break;
        m = p;
    }
    return m;
}

// Unlike MeterAt, this starts from a default KeyPoint, so an empty key map or a tick before the
// first key needs no special case.
KeyPoint SongTiming::KeyAt(uint32_t tick) const
{
    KeyPoint key;
    for (const KeyPoint& k : keys_) {
        if (k.tick > tick)
            break;
        key = k;
    }
    return key;
}

// Lists the beats in tick order: the pick-up as bar 0, then full bars from 1 until the song's
// length. Click ranges change how a bar is divided, not where bars begin.
std::vector<BeatRecord> SongTiming::BuildGrid(const std::vector<ClickRange>& clicks) const
{
    std::vector<BeatRecord> grid;
    // Pick-up: beats of the first meter counted back from the start tick.
    const MeterPoint first = MeterAt(startTick_);
    const uint32_t firstBeat = TicksPerBeat(first);
    if (startTick_ > 0) {
        // Rounded up, so a partial beat at the front is counted and then skipped as negative. With
        // a start tick 2.5 beats in and a 4/4 meter, count is 3: the first falls before zero, the
        // other two become beats 3 and 4.
        uint32_t count = (startTick_ + firstBeat - 1) / firstBeat;
        for (uint32_t i = count; i > 0; --i) {
            const int64_t t = static_cast<int64_t>(startTick_) - static_cast<int64_t>(i) * firstBeat;
            if (t < 0)
                continue;
            const uint32_t beat = first.numerator >= i ? first.numerator - i + 1 : 1;
            grid.push_back(BeatRecord{static_cast<uint32_t>(t), 0, beat});
        }
    }
    uint32_t tick = startTick_;
    int bar = 1;
    while (tick < length_) {
        MeterPoint m = MeterAt(tick);
        const uint32_t beatLen = TicksPerBeat(m);
        uint32_t barLen = beatLen * m.numerator;
        // A meter change inside this bar cuts it short there.
        for (const MeterPoint& p : meter_)
            if (p.tick > tick && p.tick < tick + barLen) {
                barLen = p.tick - tick;
                break;
            }
        // Rounded up so that a cut bar keeps its last partial beat: 2.5 beats long gives 3 beats.
        uint32_t beats = std::max<uint32_t>(1, (barLen + beatLen - 1) / beatLen);
        double step = beatLen;
        // The range is chosen by the bar's first tick and applies to the whole bar. Where ranges
        // overlap, the last one in the list wins.
        for (const ClickRange& c : clicks)
            if (c.count > 0 && tick >= c.start && tick < c.end) {
                beats = c.count;
                step = static_cast<double>(barLen) / c.count;
            }
        for (uint32_t b = 0; b < beats; ++b) {
            // Rounded from the bar's start each time, so errors do not add up: 3 clicks in 1000
            // ticks fall at 0, 333 and 667.
            const uint32_t t = tick + static_cast<uint32_t>(std::lround(b * step));
            if (t >= length_ || (b > 0 && t >= tick + barLen))
                break;
            grid.push_back(BeatRecord{t, bar, b + 1});
        }
        tick += barLen;
        ++bar;
    }
    return grid;
}

// Gives -1 when the tick lies before the first beat or the grid is empty, so callers must check
// before indexing.
int SongTiming::IndexAtOrBefore(uint32_t tick, bool clickEdited) const
{
    const std::vector<BeatRecord>& g = Beats(clickEdited);
    auto it = std::upper_bound(g.begin(), g.end(), tick,
                               [](uint32_t t, const BeatRecord& r) { return t < r.tick; });
    return static_cast<int>(it - g.begin()) - 1;
}

// Strictly after the given tick, so a tick on a beat yields the following one. UINT32_MAX means
// that no beat is left.
uint32_t SongTiming::NextBeatTick(uint32_t tick) const
{
    auto it = std::upper_bound(clickBeats_.begin(), clickBeats_.end(), tick,
                               [](uint32_t t, const BeatRecord& r) { return t < r.tick; });
    return it == clickBeats_.end() ? UINT32_MAX : it->tick;
}

// Takes beat 1 from the click grid, so a pick-up beat numbered 1 is listed too.
std::vector<uint32_t> SongTiming::BarTicks() const
{
    std::vector<uint32_t> bars;
    for (const BeatRecord& r : clickBeats_)
        if (r.beat == 1)
            bars.push_back(r.tick);
    return bars;
}

// Walks the meters in force from start up to end and keeps only the values they share. For 4/4
// alone that is 1, 2, 4, 8; with 6/8 (1, 2, 3, 6, 12) also in the range, 1 and 2 remain. The
// result is in ascending order.
std::vector<int> SongTiming::ClickValues(uint32_t start, uint32_t end) const
{
    // The values every bar of the range allows: 1, the divisors of the beat
    // count, the beat count and its double (eighths).
    std::set<int> allowed;
    bool firstBar = true;
    uint32_t probe = start;
    // Runs at least once, so an empty range still gets the values of the meter at its start.
    do {
        const MeterPoint m = MeterAt(probe);
        std::set<int> here;
        for (uint32_t d = 1; d <= m.numerator; ++d)
            if (m.numerator % d == 0)
                here.insert(static_cast<int>(d));
        here.insert(static_cast<int>(m.numerator * 2));
        if (firstBar) {
            allowed = here;
            firstBar = false;
        } else {
            std::set<int> both;
            std::set_intersection(allowed.begin(), allowed.end(), here.begin(), here.end(),
                                  std::inserter(both, both.begin()));
            allowed = both;
        }
        // Jumps straight to the next meter change; without one, UINT32_MAX ends the loop.
        uint32_t next = UINT32_MAX;
        for (const MeterPoint& p : meter_)
            if (p.tick > probe) {
                next = p.tick;
                break;
            }
        probe = next;
    } while (probe < end);
    return {allowed.begin(), allowed.end()};
}

} // namespace kivo::player
