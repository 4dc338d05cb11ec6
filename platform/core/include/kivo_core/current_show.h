#pragma once

#include "kivo_core/show_info.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace kivo {

// A current-show table that cannot be read or holds a bad entry; what()
// names the file.
class CurrentShowError : public std::runtime_error {
public:
    explicit CurrentShowError(const std::string& message) : std::runtime_error(message) {}
};

// The installed shows and which one is current, kept in "shows.json" in the
// product's user-data folder the service is made on:
//   {"format": 1, "current": "<id>",
//    "shows": [{"id", "showName", "customer", "credential", "folder"}]}
// "folder" is relative to the user-data folder, with no ".." and no root.
// A missing table means no shows; a damaged one, a newer format or a bad
// folder throws CurrentShowError. The file holds the shows' credentials, so
// it is written atomically with owner-only permissions.
//
//   auto currentShow = std::make_shared<kivo::CurrentShow>(userDataFolder);
//   if (currentShow->HasCurrentShow()) { auto folder = currentShow->GetCurrentShowFolder(); ... }
class CurrentShow {
public:
    static constexpr const char* kTableFileName = "shows.json";
    static constexpr const char* kKeyDataFileName = "show.keydata";
    static constexpr int kFormat = 1;

    explicit CurrentShow(std::filesystem::path userDataFolder);

    // The service's data folder (the user-data folder it was made on).
    const std::filesystem::path& GetDataFolder() const { return dataFolder_; }
    std::filesystem::path GetTablePath() const;

    const std::string& GetCurrentShowId() const { return currentId_; }
    const std::map<std::string, ShowInfo>& GetShows() const { return shows_; }
    bool HasCurrentShow() const;
    // These throw CurrentShowError when there is no current show.
    ShowInfo GetCurrentShowInfo() const;
    std::filesystem::path GetCurrentShowFolder() const;   // absolute
    std::filesystem::path GetKeyDataFilePath() const;     // in the current show's folder
    // The folder of an entry, relative (join it to GetDataFolder()).
    static std::filesystem::path GetShowFolder(const ShowInfo& show);

    // Whether a folder text is acceptable for an entry.
    static bool IsSafeRelativeFolder(const std::string& folder);

    // Writing side (the show installer, the show download): adds or replaces
    // the entry with its id, makes an id current, and saves the table.
    void InstallShow(const ShowInfo& show);  // throws CurrentShowError for a bad folder
    void RemoveShow(const std::string& id);
    void SetCurrentShowId(const std::string& id);
    void Save() const;                       // throws CurrentShowError

private:
    void Load();

    std::filesystem::path dataFolder_;
    std::string currentId_;
    std::map<std::string, ShowInfo> shows_;
};

} // namespace kivo
