/*
 * Enters a show in the table under the user data folder, makes it current by its id, saves, then
 * returns its path.
 */
#include "show_registration.h"

#include <filesystem>

namespace kivo::demo {

std::string RegisterCurrentShow(const std::string& userDataFolder, const kivo::ShowInfo& info)
{
    const std::filesystem::path base = std::filesystem::u8path(userDataFolder);
    kivo::CurrentShow table(base);
    table.InstallShow(info);
    table.SetCurrentShowId(info.id);
    table.Save();
    return (base / std::filesystem::u8path(info.folder)).u8string();
}

} // namespace kivo::demo
