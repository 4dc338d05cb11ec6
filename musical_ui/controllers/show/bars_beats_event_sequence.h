#pragma once

#include "insertion_ordered_map.h"

#include "kivo_core/bars_beats.h"
#include "kivo_core/timeline_sequence.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo::qt {

// The bars and beats of the song being edited, as the player reports them,
// with the bars looked up by the tick of their first beat and the tick of
// each bar by its label. Never changed once built: a refresh makes a new one.
class BarsBeatsEventSequence : public TL::TimelineSequence<TL::BarsBeats>
{
public:
    // One bar: its first beat's tick, its label, its ordinal among the bars
    // and its beats ("1", "2", ...) with their ticks.
    class BarEntry
    {
    public:
        BarEntry() = default;
        BarEntry(std::int32_t tick, std::string barNumber, std::int32_t barIndex);

        std::int32_t Tick() const { return tick_; }
        std::int32_t BarIndex() const { return barIndex_; }
        const std::string& BarNumber() const { return barNumber_; }
        std::size_t BeatCount() const { return beatNames_.size(); }
        // Not checked: callers stay below BeatCount().
        const std::string& BeatName(std::size_t index) const { return beatNames_[index]; }
        // Throws std::out_of_range for a name the bar lacks.
        std::int32_t BeatTick(const std::string& name) const;
        // A name met twice is listed twice and keeps the later tick.
        void AddBeat(const std::string& name, std::int32_t tick);

    private:
        std::int32_t tick_ = 0;
        std::string barNumber_ = "Unk";
        std::int32_t barIndex_ = 0;
        // In the order met; a bar holds a handful, searched from the last.
        std::vector<std::string> beatNames_;
        std::vector<std::int32_t> beatTicks_;
    };

    // The key under which beats met before the first bar line are kept.
    static constexpr std::int32_t kBeforeFirstBar = -1;

    // Throws std::runtime_error when a bar line has the tick of the bar line
    // before it.
    explicit BarsBeatsEventSequence(TL::TimelineSequence<TL::BarsBeats> sequence);

    // The tick of the record nearest to the tick; a tie goes to the earlier.
    std::uint32_t NearestTick(std::uint32_t tick) const;
    // The index before the first record past the tick (0 when that is the
    // first record), or the record count when none is past it.
    std::uint64_t IndexAtOrBefore(std::uint32_t tick) const;
    // The index after the last record before the tick, or 0 when none is.
    std::uint64_t IndexAtOrAfter(std::uint32_t tick) const;

    std::size_t BarCount() const { return barsByTick_.Size(); }
    // Not checked: callers stay below BarCount().
    const BarEntry& BarAt(std::size_t index) const { return barsByTick_.EntryAt(index).second; }
    // Whether the bar at the index holds the beats met before the first bar
    // line (a pick-up), not a bar of the song.
    bool IsBeforeFirstBar(std::size_t index) const { return barsByTick_.EntryAt(index).first == kBeforeFirstBar; }
    // The tick of a bar by its label; throws std::out_of_range for a label
    // the song lacks.
    std::int32_t TickOfBar(const std::string& barNumber) const { return tickByBarNumber_.At(barNumber); }
    // Insertion position of a bar label, for callers that walk bars in order.
    std::size_t BarNumberPosition(const std::string& barNumber) const
    {
        return tickByBarNumber_.PositionOf(barNumber);
    }

private:
    void Build();

    InsertionOrderedMap<std::int32_t, BarEntry> barsByTick_;
    InsertionOrderedMap<std::string, std::int32_t> tickByBarNumber_;
};

} // namespace kivo::qt
