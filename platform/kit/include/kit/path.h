#pragma once

#include <string>
#include <utility>

namespace kit::path {

// Splits a path at its last separator ('/' or '\\') into the folder and the
// file name. The folder keeps no trailing separator (except a root "/");
// a bare name gives an empty folder.
std::pair<std::string, std::string> split(const std::string& path);

} // namespace kit::path
