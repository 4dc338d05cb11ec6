#pragma once

#include "kivo_player_core/show_data.h"

#include <string>

namespace kivo::demo {

// Writes each track's stem of the show under folder: a chord on every bar
// line (piano) and a scale note on every beat (melody), in the song's key and
// tempo, mono at the given rate. Throws std::runtime_error when a file
// cannot be written.
void WriteSynthStems(const std::string& folder, const kivo::player::ShowData& show, unsigned sampleRate);

} // namespace kivo::demo
