#pragma once
// The player through a private sound server, as the application plays to
// the desktop's: a pulseaudio of its own (runtime folder, home and socket in
// a temporary folder, never the user's) with a null sink at 48 kHz,
// recorded from the sink's monitor while busy processes load the machine.
// The song clicks on the left and plays 16 tone stems on the right; every
// 20 bars a +2 transposition range ends where a 90 % tempo-scale range
// begins. Prints the tone's silent runs, and the clicks against the grid
// the tempo map gives: lost beats, jumps (the click shifted against the
// beats before it) and the intervals at the range boundaries.
namespace bench {

struct ServerTakeOptions
{
    double seconds = 60;
    int load = 0;   // busy processes
    int stems = 16;
    bool keep = false; // the recording kept as server-take.raw (float stereo, 48 kHz) in the working folder
};

// False when the sound server or its recorder is not installed.
bool BenchServerTake(const ServerTakeOptions& options);

} // namespace bench
