#pragma once

// Two outputs, the second device's crystal ppm off the first's: prints the
// largest offset between the positions the two play over seconds of audio.
void BenchTwoOutputs(double seconds, double ppm);
