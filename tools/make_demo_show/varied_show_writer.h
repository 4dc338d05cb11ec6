#pragma once

#include "kivo_player_core/show_data.h"

#include <string>

namespace kivo::demo {

// Writes a show unlike the demo show, as users bring them: songs in 6/8 with
// a two-eighth pick-up, 5/4 and 7/8, a tempo and a key change inside a song,
// an attacca, a long and a non-Latin title, a ten-minute song and forty songs
// in all. Its stems are small: mono at a low rate, fillers of two bars.
class VariedShowWriter
{
public:
    static constexpr const char* showName = "Varied Show";
    static constexpr const char* customerName = "Velmora Works";
    static constexpr const char* folderName = "shows/varied";
    static constexpr const char* changeLogName = "varied-1.0.logdata";
    static constexpr const char* scoreName = "Varied Show.score";

    // Songs by number.
    static constexpr const char* sixEight = "1";
    static constexpr const char* fiveFour = "2";
    static constexpr const char* sevenEight = "3"; // runs on into the next song
    static constexpr const char* changes = "4";
    static constexpr const char* longTitle = "5";
    static constexpr const char* nonLatin = "6";
    static constexpr const char* tenMinutes = "7";
    static constexpr int songCount = 40;

    static kivo::player::ShowData Show();
    // Throws std::runtime_error when a file cannot be written.
    static void Write(const std::string& folder);
    // As DemoShowWriter's: written under a user-data folder as its current show.
    static std::string Install(const std::string& userDataFolder, const std::string& credential = {});
    static std::string Register(const std::string& userDataFolder, const std::string& credential = {});

private:
    static void WriteChangeLog(const std::string& folder);
};

} // namespace kivo::demo
