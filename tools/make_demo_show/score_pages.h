#pragma once

#include "kivo_player_core/show_data.h"
#include "kivo_security/score_file_writer.h"

#include <vector>

namespace kivo::demo {

// The demo score: one PNG page per page start of the show, each holding the
// bars from its start to the next page of its song as staves with bar numbers.
std::vector<kivo_sec::ScorePage> RenderScorePages(const kivo::player::ShowData& show);

} // namespace kivo::demo
