#pragma once

#include "kivo_player_core/show_data.h"

#include <string>

namespace kivo::demo {

// Writes the bundled demo show into a folder: show.json, synthesized stems
// and sound effects, a change log with one event of each kind, the album artwork, the director
// data, the key data and a score enciphered with it.
class DemoShowWriter
{
public:
    static constexpr const char* showName = "Demo Show";
    static constexpr const char* customerName = "Velmora Works";
    static constexpr const char* folderName = "shows/demo";
    static constexpr const char* changeLogName = "demo-1.0.logdata";
    static constexpr const char* scoreName = "Demo Show.score";

    static kivo::player::ShowData Show();
    // Throws std::runtime_error when a file cannot be written.
    static void Write(const std::string& folder);
    // Writes the show under a product's user-data folder and makes it the
    // current show of that folder's show table, with the web credential
    // given; returns the show's folder.
    static std::string Install(const std::string& userDataFolder, const std::string& credential = {});
    // Install without the writing: makes the show already in the user-data
    // folder's demo folder the current show; returns the show's folder.
    static std::string Register(const std::string& userDataFolder, const std::string& credential = {});

private:
    static void WriteEffects(const std::string& folder);
    static void WriteChangeLog(const std::string& folder);
};

} // namespace kivo::demo
