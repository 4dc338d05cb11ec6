#pragma once

#include "kivo_player_core/show_data.h"

#include <string>

namespace kivo::demo {

// What a show folder holds besides the show file, stems and change log: the
// album artwork, the director data, the key data and the score, named
// scoreName, enciphered with it. Throws std::runtime_error when a file
// cannot be written.
void WriteShowPapers(const std::string& folder, const kivo::player::ShowData& show, const std::string& scoreName);

} // namespace kivo::demo
