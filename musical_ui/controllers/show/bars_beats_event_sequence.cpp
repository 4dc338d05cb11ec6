/*
 * Sorts a song's flat run of bar and beat records into bars that can be looked up by tick or by
 * label, and snaps ticks to the records. The constructor gives the records to the base class, then
 * Build walks them once, filing each beat under the bar line met last. The tick searches scan the
 * records themselves and count on ascending ticks.
 */
#include "bars_beats_event_sequence.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kivo::qt {

BarsBeatsEventSequence::BarEntry::BarEntry(std::int32_t tick, std::string barNumber, std::int32_t barIndex)
    : tick_(tick)
    , barNumber_(std::move(barNumber))
    , barIndex_(barIndex)
{
}

std::int32_t BarsBeatsEventSequence::BarEntry::BeatTick(const std::string& name) const
{
    // Backwards, so that a name added twice gives its later tick.
    for (std::size_t i = beatNames_.size(); i > 0; --i) {
        if (beatNames_[i - 1] == name)
            return beatTicks_[i - 1];
    }
    throw std::out_of_range("Bar " + barNumber_ + " has no beat " + name + ".");
}

void BarsBeatsEventSequence::BarEntry::AddBeat(const std::string& name, std::int32_t tick)
{
    // The two vectors run in parallel: a beat's name and tick share one index.
    beatNames_.push_back(name);
    beatTicks_.push_back(tick);
}

BarsBeatsEventSequence::BarsBeatsEventSequence(TL::TimelineSequence<TL::BarsBeats> sequence)
    : TL::TimelineSequence<TL::BarsBeats>(std::move(sequence.Records()))
{
    Build();
}

void BarsBeatsEventSequence::Build()
{
    // Wider than a tick and starting at -1, so a first bar line at tick 0 is not taken for a
    // duplicate.
    std::int64_t currentBarTick = kBeforeFirstBar;
    std::int32_t barCount = 0;
    // The bar the beats go to; held only until the next bar goes in.
    BarEntry* currentBar = nullptr;
    // The longest songs have some seventy thousand bars.
    const auto bars = static_cast<std::size_t>(std::count_if(
        records_.begin(), records_.end(), [](const TL::BarsBeats& record) { return record.IsBarLine(); }));
    // One more than the bar lines, for the entry that holds a pick-up.
    barsByTick_.Reserve(bars + 1);
    tickByBarNumber_.Reserve(bars);
    for (const TL::BarsBeats& record : records_) {
        const auto tick = static_cast<std::int32_t>(record.GetTick());
        const std::string beatName = std::to_string(record.GetBeat());
        if (record.IsBarLine()) {
            if (currentBarTick == tick)
                throw std::runtime_error("barBeat with duplicate tick index.");
            currentBarTick = tick;
            BarEntry bar(tick, record.bar_number(), barCount);
            bar.AddBeat(beatName, tick);
            currentBar = &barsByTick_[tick];
            *currentBar = std::move(bar);
            // A label met again takes the later tick but keeps its first position.
            tickByBarNumber_.InsertOrAssign(record.bar_number(), tick);
            ++barCount;
        } else {
            // A pick-up's entry keeps the default label and is not counted, so the first real bar
            // has ordinal 0 yet sits at position 1.
            if (!currentBar)
                currentBar = &barsByTick_[static_cast<std::int32_t>(currentBarTick)];
            currentBar->AddBeat(beatName, tick);
        }
    }
}

std::uint64_t BarsBeatsEventSequence::IndexAtOrBefore(std::uint32_t tick) const
{
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].GetTick() > tick)
            return i == 0 ? 0 : i - 1;
    }
    // One past the last index, also for a tick equal to the last record's; callers must clamp it.
    return records_.size();
}

std::uint64_t BarsBeatsEventSequence::IndexAtOrAfter(std::uint32_t tick) const
{
    // With records at 0, 480 and 960, tick 500 gives 2 and tick 480 gives 1, the record after 0.
    for (std::size_t i = records_.size(); i > 0; --i) {
        if (records_[i - 1].GetTick() < tick)
            return i;
    }
    return 0;
}

std::uint32_t BarsBeatsEventSequence::NearestTick(std::uint32_t tick) const
{
    if (records_.empty())
        return 0;
    // Both searches can return the record count. With records at 0, 480 and 960, tick 800 lies
    // between 480 and 960, 320 and 160 away, and gives 960; tick 1000 clamps both sides to 960.
    const std::uint64_t last = records_.size() - 1;
    const std::uint32_t left = records_[std::min(IndexAtOrBefore(tick), last)].GetTick();
    const std::uint32_t right = records_[std::min(IndexAtOrAfter(tick), last)].GetTick();
    // Unsigned differences: a candidate on the wrong side is huge and loses.
    const std::uint32_t toRight = right - tick;
    const std::uint32_t toLeft = tick - left;
    return toRight < toLeft ? right : left;
}

} // namespace kivo::qt
