/*
 * Works out, from song figures alone, where the ruler's lines and shaded audio regions lie. Ticks
 * become base pixels, that is, pixels before the view's scale is applied, and the caller scales
 * them later. The collision pass here is a wrapper over the header's template for callers that
 * hold a list of geometries.
 */
#include "ruler_layout.h"

#include "bars_beats_event_sequence.h"

namespace kivo::qt::ruler {

namespace {

int ToBasePixels(std::uint32_t tick, double ticksPerPixel)
{
    // Cut towards zero, not rounded: tick 110 at 25 ticks per pixel lies at 4.
    return static_cast<int>(tick / ticksPerPixel);
}

int ToBasePixels(std::int64_t ticks, double ticksPerPixel)
{
    return static_cast<int>(static_cast<double>(ticks) / ticksPerPixel);
}

} // namespace

std::vector<LineSpec> PlanLines(const BarsBeatsEventSequence* bars, std::uint32_t songLength,
                                double ticksPerPixel)
{
    std::vector<LineSpec> lines;
    const std::size_t barCount = bars ? bars->BarCount() : 0;
    // A line for each record at most, and the end line.
    lines.reserve((bars ? bars->Size() : 0) + 1);
    for (std::size_t i = 0; i < barCount; ++i) {
        const BarsBeatsEventSequence::BarEntry& bar = bars->BarAt(i);
        const auto barTick = static_cast<std::uint32_t>(bar.Tick());
        // Strictly before the end: a bar starting right at the song length would fall on the end
        // line.
        if (barTick < songLength)
            lines.push_back(
                {bar.BarNumber(), ToBasePixels(barTick, ticksPerPixel), true, false, bars->IsBeforeFirstBar(i)});
        // Beat 0 is the bar's own first beat: the bar line above.
        for (std::size_t j = 1; j < bar.BeatCount(); ++j) {
            const std::string& name = bar.BeatName(j);
            const auto beatTick = static_cast<std::uint32_t>(bar.BeatTick(name));
            if (beatTick < songLength)
                lines.push_back({name, ToBasePixels(beatTick, ticksPerPixel), false, false});
        }
    }
    // Added whatever the bars hold, so a null sequence still gives one line.
    lines.push_back({std::string(), ToBasePixels(songLength, ticksPerPixel), true, true});
    return lines;
}

AudioRegions PlanAudioRegions(std::uint32_t songLength, std::uint32_t audioEnd, std::uint32_t startTick,
                              bool audioFadeEnabled, double ticksPerPixel)
{
    AudioRegions regions;
    if (audioEnd >= songLength && audioFadeEnabled) {
        regions.fadePosition = ToBasePixels(songLength, ticksPerPixel);
        regions.fadeWidth = ToBasePixels(audioEnd - songLength, ticksPerPixel);
    } else {
        regions.outPosition = ToBasePixels(audioEnd, ticksPerPixel);
        // The unsigned difference wraps when the audio is longer; read as signed it is negative
        // again. A song of 1000 ticks with audio to 1500 gives -500, a width of -20 at 25 ticks
        // per pixel.
        const auto outTicks = static_cast<std::int32_t>(songLength - audioEnd);
        regions.outWidth = ToBasePixels(static_cast<std::int64_t>(outTicks), ticksPerPixel);
    }
    regions.inWidth = ToBasePixels(startTick, ticksPerPixel);
    return regions;
}

std::vector<LineDecision> ResolveCollisions(const std::vector<LineGeometry>& lines, int labelGap,
                                            bool scaleAtLeastOne)
{
    std::vector<LineDecision> decisions;
    ResolveCollisionsOf(
        lines.size(), [&lines](std::size_t i) -> const LineGeometry& { return lines[i]; }, labelGap, scaleAtLeastOne,
        decisions);
    return decisions;
}

} // namespace kivo::qt::ruler
