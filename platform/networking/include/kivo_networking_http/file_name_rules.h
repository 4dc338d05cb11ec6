#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Which file names from the other side of the wire we accept.
namespace kivo::networking {

// A bare "<base>-<major>.<minor>.logdata": no folder part, no drive, no
// control characters, a version of two numbers 0 to 255. Names are UTF-8;
// malformed UTF-8, C1 controls, line and paragraph separators and
// bidirectional marks, embeddings, overrides and isolates count as control
// characters.
bool IsBareChangelogFileName(const std::string& name);

// A bare change-log name whose version is written as the player writes it,
// "<base>-<major>.<minor>.logdata" without leading zeros: "Show-1.1.logdata",
// not "Show-01.01.logdata", which names the same version.
bool IsCanonicalChangelogFileName(const std::string& name);

// A relative name inside a show folder: '/'-separated, no empty, "." or ".."
// part, no leading '/', no '\\' or ':', no control characters. Change-log
// names must be bare.
bool IsSafeShowFileName(const std::string& name);

// The name as a message may show it: at most 200 bytes, each character that
// a name must not hold (and each byte that is not UTF-8) as '?'.
std::string ShownFileName(const std::string& name);

// The absolute path of `name` inside `folder`, or nothing when the name is
// not safe or the path, once symbolic links are followed, leaves the folder.
// The folder must exist; missing subfolders are fine.
std::optional<std::filesystem::path> ResolveInsideFolder(const std::filesystem::path& folder, const std::string& name);

} // namespace kivo::networking
