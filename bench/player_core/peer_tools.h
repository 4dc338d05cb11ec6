#pragma once
// Cost references: the same stems through common command-line tools. Each
// returns CPU seconds, or a negative value when the tool is missing or fails.
#include <string>
#include <vector>

namespace bench {

// ecasound mixing the files to its real-time null output: paced as a player.
double EcasoundPacedCpuSeconds(const std::vector<std::string>& files, double seconds);

// ecasound mixing the files to a stereo WAV as fast as it can (not paced).
bool EcasoundMixToFile(const std::vector<std::string>& files, double seconds, const std::string& out);

// The rubberband tool's faster engine stretching a file by timeRatio and
// shifting it by semitones.
double RubberbandCpuSeconds(const std::string& in, const std::string& out, double timeRatio, int semitones);

} // namespace bench
