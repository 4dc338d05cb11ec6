#pragma once

#include <string>

namespace kivo {

// Creates the folder and its parents when missing; throws
// std::filesystem::filesystem_error when it cannot.
void MakeDirectoryIfNeeded(const std::string& folder);

} // namespace kivo
