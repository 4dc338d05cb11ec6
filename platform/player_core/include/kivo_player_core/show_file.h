#pragma once

#include "kivo_player_core/show_data.h"

#include <stdexcept>
#include <string>

namespace kivo::player {

// A show file that is missing, unreadable, malformed or of a newer format.
class ShowFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The show description "show.json" in a show folder.
class ShowFile
{
public:
    static constexpr int formatMajor = 1;
    static constexpr int formatMinor = 0;
    static constexpr const char* fileName = "show.json";

    // Throws ShowFileError with a text naming the file and the fault.
    static ShowData Read(const std::string& path);
    static ShowData ReadFolder(const std::string& showFolder);

    // Replaces the file atomically; throws ShowFileError when it cannot.
    static void Write(const std::string& path, const ShowData& show);
};

} // namespace kivo::player
