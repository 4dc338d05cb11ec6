#pragma once

namespace RubberBand {
class RubberBandStretcher;
}

namespace kivo::player {

// Where a stretcher's output lands against its input when lined up by the
// start delay the engine reports, in output frames (+ late): measured by
// feeding a few clicks through it, padded and trimmed as a lane is. The
// engine's own figure is short whenever it stretches its windows while
// shifting pitch up (27 ms an octave up), and moves with the settings.
// Leaves the stretcher to be reset.
double MeasureStartOffset(RubberBand::RubberBandStretcher& stretcher, unsigned rate, double timeRatio,
                          double pitchScale);

} // namespace kivo::player
