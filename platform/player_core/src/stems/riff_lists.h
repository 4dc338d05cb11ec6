#pragma once

#include <string>

namespace kivo::player {

// Refuses a RIFF, RIFX or RF64 WAVE file whose LIST chunk holds a sub-chunk that runs
// past the LIST's end: the sound file library's metadata parser can spin on
// such a chunk for minutes, holding the thread that opens the stem. Files
// of other kinds, and chunks it cannot reach, are left to the library.
// Reads the open file `fd` (left at its start); throws WavError naming
// `path`.
void CheckRiffLists(const std::string& path, int fd);

} // namespace kivo::player
