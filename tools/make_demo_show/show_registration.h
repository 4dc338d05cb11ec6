#pragma once

#include "kivo_core/current_show.h"

#include <string>

namespace kivo::demo {

// Installs the show written under the user data folder in its table of shows
// and makes it the current one; returns the show's folder.
std::string RegisterCurrentShow(const std::string& userDataFolder, const kivo::ShowInfo& info);

} // namespace kivo::demo
