#pragma once
// Helpers the player benches share: arguments, process figures, generated stems.
#include "kivo_player_core/show_data.h"

#include <QStringList>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

using Wall = std::chrono::steady_clock;

double Arg(const QStringList& args, const char* name, double fallback);
double CpuSeconds();
long PeakRssKb();
double Percentile(std::vector<double> v, double p);

// A 10-minute song with four tempos and `stems` mono sine stems written into folder.
kivo::player::SongData LongSong(int stems, const std::string& folder, double stemSeconds);

// A 16-bit stereo sine WAV written a second at a time, so that long stems do
// not add to the bench's own peak memory.
void WriteStereoStem(const std::string& path, double seconds, int index);

} // namespace bench
