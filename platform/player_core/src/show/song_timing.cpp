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

uint32_t TicksPerBeat(const MeterPoint& m)
{
    return ticksPerQuarter * 4 / m.denominator;
}

} // namespace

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
    // The lookups search the maps by tick.
    auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(tempo_.begin(), tempo_.end(), byTick);
    std::stable_sort(meter_.begin(), meter_.end(), byTick);
    std::stable_sort(keys_.begin(), keys_.end(), byTick);

    // Segment boundaries: tempo changes and the edges of the tempo-scale ranges.
    // One sorted list rather than a tree: a node per point costs an
    // allocation each, which tells with a hundred thousand points.
    std::vector<uint32_t> edges{0};
    edges.reserve(1 + tempo_.size() + 2 * scales_.size());
    for (const TempoPoint& p : tempo_)
        edges.push_back(p.tick);
    for (const TempoScaleRange& r : scales_) {
        edges.push_back(r.start);
        edges.push_back(r.end);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const std::vector<double> factors = FactorsAt(edges);
    segments_.reserve(edges.size());
    audioSegments_.reserve(edges.size());
    double seconds = 0;
    double audioSeconds = 0;
    size_t i = 0;
    // The tempo point in force at the edge, swept along with the edges: the
    // last one at or before it, the first one before any.
    size_t tempoAt = 0;
    for (uint32_t edge : edges) {
        while (tempoAt + 1 < tempo_.size() && tempo_[tempoAt + 1].tick <= edge)
            ++tempoAt;
        if (i > 0) {
            const Segment& last = segments_.back();
            const Segment& lastAudio = audioSegments_.back();
            seconds += (edge - last.tick) * last.secondsPerTick;
            audioSeconds += (edge - lastAudio.tick) * lastAudio.secondsPerTick;
        }
        const double bpm = tempo_[tempoAt].bpm;
        segments_.push_back(Segment{edge, seconds, SecondsPerTick(bpm * factors[i]), factors[i]});
        audioSegments_.push_back(Segment{edge, audioSeconds, SecondsPerTick(bpm), 1.0});
        ++i;
    }
    plainBeats_ = BuildGrid({});
    // Without click ranges both grids are one: a long song's grid is not held twice.
    if (!clicks.empty())
        clickBeats_ = BuildGrid(clicks);
    clickEdited_ = !clicks.empty();
}

size_t SongTiming::MeterBeatCount() const
{
    uint64_t beats = 0;
    for (size_t i = 0; i < meter_.size(); ++i) {
        const uint64_t from = meter_[i].tick;
        const uint64_t to = i + 1 < meter_.size() ? meter_[i + 1].tick : length_;
        if (to > from)
            beats += (to - from) / TicksPerBeat(meter_[i]) + 2;
    }
    const uint64_t pickup = startTick_ / std::max<uint64_t>(1, TicksPerBeat(MeterAt(startTick_))) + 1;
    return static_cast<size_t>(std::min<uint64_t>(beats + pickup, uint64_t(1) << 24));
}

std::vector<double> SongTiming::FactorsAt(const std::vector<uint32_t>& edges) const
{
    // One sweep over the edges with the ranges that hold there; the factors
    // multiply in the ranges' own order, as a lookup of one tick would.
    std::vector<size_t> byStart, byEnd;
    for (size_t i = 0; i < scales_.size(); ++i)
        if (scales_[i].start < scales_[i].end && scales_[i].factor > 0) {
            byStart.push_back(i);
            byEnd.push_back(i);
        }
    std::sort(byStart.begin(), byStart.end(), [&](size_t a, size_t b) { return scales_[a].start < scales_[b].start; });
    std::sort(byEnd.begin(), byEnd.end(), [&](size_t a, size_t b) { return scales_[a].end < scales_[b].end; });
    std::set<size_t> active;
    std::vector<double> factors;
    factors.reserve(edges.size());
    size_t nextStart = 0, nextEnd = 0;
    for (uint32_t edge : edges) {
        for (; nextStart < byStart.size() && scales_[byStart[nextStart]].start <= edge; ++nextStart)
            active.insert(byStart[nextStart]);
        for (; nextEnd < byEnd.size() && scales_[byEnd[nextEnd]].end <= edge; ++nextEnd)
            active.erase(byEnd[nextEnd]);
        double f = tempoScale_;
        for (size_t index : active)
            f *= scales_[index].factor;
        factors.push_back(f);
    }
    return factors;
}

double SongTiming::BpmAt(uint32_t tick) const
{
    auto it = std::upper_bound(tempo_.begin(), tempo_.end(), tick,
                               [](uint32_t t, const TempoPoint& p) { return t < p.tick; });
    return it == tempo_.begin() ? tempo_.front().bpm : std::prev(it)->bpm;
}

double SongTiming::ScaleFactorAt(uint32_t tick) const
{
    if (segments_.empty())
        return tempoScale_;
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](uint32_t t, const Segment& s) { return t < s.tick; });
    return std::prev(it)->factor;
}

double SongTiming::SecondsAt(uint32_t tick) const
{
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](uint32_t t, const Segment& s) { return t < s.tick; });
    const Segment& s = *std::prev(it);
    return s.seconds + (tick - s.tick) * s.secondsPerTick;
}

double SongTiming::AudioSecondsAt(uint32_t tick) const
{
    auto it = std::upper_bound(audioSegments_.begin(), audioSegments_.end(), tick,
                               [](uint32_t t, const Segment& s) { return t < s.tick; });
    const Segment& s = *std::prev(it);
    return s.seconds + (tick - s.tick) * s.secondsPerTick;
}

uint32_t SongTiming::TickAt(double seconds) const
{
    if (seconds <= 0)
        return 0;
    auto it = std::upper_bound(segments_.begin(), segments_.end(), seconds,
                               [](double sec, const Segment& s) { return sec < s.seconds; });
    const Segment& s = *std::prev(it);
    const double tick = s.tick + (seconds - s.seconds) / s.secondsPerTick;
    if (tick >= 4294967295.0)
        return UINT32_MAX;
    // A hair of tolerance so that the time of a tick maps back onto it.
    return static_cast<uint32_t>(std::floor(tick + 1e-6));
}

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
    if (it == segments_.begin())
        return seconds / segments_.front().secondsPerTick;
    const Segment& s = *std::prev(it);
    return s.tick + (seconds - s.seconds) / s.secondsPerTick;
}

double SongTiming::TickAtAudio(double audioSeconds) const
{
    auto it = std::upper_bound(audioSegments_.begin(), audioSegments_.end(), audioSeconds,
                               [](double sec, const Segment& s) { return sec < s.seconds; });
    if (it == audioSegments_.begin())
        return audioSeconds / audioSegments_.front().secondsPerTick;
    const Segment& s = *std::prev(it);
    return s.tick + (audioSeconds - s.seconds) / s.secondsPerTick;
}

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
    auto it = std::upper_bound(meter_.begin(), meter_.end(), tick,
                               [](uint32_t t, const MeterPoint& p) { return t < p.tick; });
    return it == meter_.begin() ? meter_.front() : *std::prev(it);
}

KeyPoint SongTiming::KeyAt(uint32_t tick) const
{
    auto it = std::upper_bound(keys_.begin(), keys_.end(), tick,
                               [](uint32_t t, const KeyPoint& k) { return t < k.tick; });
    return it == keys_.begin() ? KeyPoint{} : *std::prev(it);
}

std::vector<BeatRecord> SongTiming::BuildGrid(const std::vector<ClickRange>& clicks) const
{
    std::vector<BeatRecord> grid;
    // The meter's beats, a bar cut short by a change and the pick-up's
    // beats held at once: a long song's grid grown record by record was
    // copied over and over.
    if (clicks.empty())
        grid.reserve(MeterBeatCount());
    // Ticks are summed in 64 bits: a bar that ends past the last 32-bit tick
    // must end the grid, not wrap to its start.
    const uint64_t length = length_;
    // Pick-up: beats of the first meter counted back from the start tick.
    const MeterPoint first = MeterAt(startTick_);
    const uint64_t firstBeat = TicksPerBeat(first);
    if (startTick_ > 0) {
        const uint64_t count = (startTick_ + firstBeat - 1) / firstBeat;
        for (uint64_t i = count; i > 0; --i) {
            if (i * firstBeat > startTick_)
                continue;
            const uint32_t beat = first.numerator >= i ? static_cast<uint32_t>(first.numerator - i + 1) : 1;
            grid.push_back(BeatRecord{static_cast<uint32_t>(startTick_ - i * firstBeat), 0, beat});
        }
    }

    // The click range of a bar is the last one in list order that holds its
    // bar line; bars come in tick order, so the ranges are swept once.
    std::vector<size_t> byStart, byEnd;
    for (size_t i = 0; i < clicks.size(); ++i)
        if (clicks[i].count > 0 && clicks[i].start < clicks[i].end) {
            byStart.push_back(i);
            byEnd.push_back(i);
        }
    std::sort(byStart.begin(), byStart.end(), [&](size_t a, size_t b) { return clicks[a].start < clicks[b].start; });
    std::sort(byEnd.begin(), byEnd.end(), [&](size_t a, size_t b) { return clicks[a].end < clicks[b].end; });
    std::set<size_t> active;
    size_t nextStart = 0, nextEnd = 0;

    uint64_t tick = startTick_;
    int bar = 1;
    while (tick < length) {
        const MeterPoint m = MeterAt(static_cast<uint32_t>(tick));
        const uint64_t beatLen = TicksPerBeat(m);
        uint64_t barLen = beatLen * m.numerator;
        // A meter change inside this bar cuts it short there.
        auto change = std::upper_bound(meter_.begin(), meter_.end(), tick,
                                       [](uint64_t t, const MeterPoint& p) { return t < p.tick; });
        if (change != meter_.end() && change->tick < tick + barLen)
            barLen = change->tick - tick;
        for (; nextStart < byStart.size() && clicks[byStart[nextStart]].start <= tick; ++nextStart)
            active.insert(byStart[nextStart]);
        for (; nextEnd < byEnd.size() && clicks[byEnd[nextEnd]].end <= tick; ++nextEnd)
            active.erase(byEnd[nextEnd]);
        uint64_t beats = std::max<uint64_t>(1, (barLen + beatLen - 1) / beatLen);
        double step = static_cast<double>(beatLen);
        if (!active.empty()) {
            // At most a click a tick, whatever count was asked for.
            beats = std::min<uint64_t>(clicks[*active.rbegin()].count, barLen);
            step = static_cast<double>(barLen) / beats;
        }
        for (uint64_t b = 0; b < beats; ++b) {
            const uint64_t t = tick + static_cast<uint64_t>(std::llround(b * step));
            if (t >= length || (b > 0 && t >= tick + barLen))
                break;
            grid.push_back(BeatRecord{static_cast<uint32_t>(t), bar, static_cast<uint32_t>(b + 1)});
        }
        tick += barLen;
        ++bar;
    }
    return grid;
}

int SongTiming::IndexAtOrBefore(uint32_t tick, bool clickEdited) const
{
    const std::vector<BeatRecord>& g = Beats(clickEdited);
    auto it = std::upper_bound(g.begin(), g.end(), tick,
                               [](uint32_t t, const BeatRecord& r) { return t < r.tick; });
    return static_cast<int>(it - g.begin()) - 1;
}

std::vector<uint32_t> SongTiming::BarTicks() const
{
    std::vector<uint32_t> bars;
    for (const BeatRecord& r : Beats(true))
        if (r.beat == 1)
            bars.push_back(r.tick);
    return bars;
}

std::vector<int> SongTiming::ClickValues(uint32_t start, uint32_t end) const
{
    // The values every bar of the range allows: 1, the divisors of the beat
    // count, the beat count and its double (eighths).
    std::set<int> allowed;
    bool firstBar = true;
    uint32_t probe = start;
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
        auto next = std::upper_bound(meter_.begin(), meter_.end(), probe,
                                     [](uint32_t t, const MeterPoint& p) { return t < p.tick; });
        probe = next == meter_.end() ? UINT32_MAX : next->tick;
    } while (probe < end);
    return {allowed.begin(), allowed.end()};
}

} // namespace kivo::player
