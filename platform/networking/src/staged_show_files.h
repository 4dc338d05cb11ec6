#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kivo::networking {

// A private folder beside the show folder, on the same file system, that
// downloaded files wait in until the whole set has arrived. Committing moves
// the set into the show folder by renames; when one fails, the files moved so
// far go back, so the show keeps either the old set or the new one. Whatever
// is left in the staging folder goes when this object does.
class StagedShowFiles
{
public:
    // Throws std::runtime_error when the staging folder cannot be made.
    explicit StagedShowFiles(const std::filesystem::path& showFolder);
    ~StagedShowFiles();
    StagedShowFiles(const StagedShowFiles&) = delete;
    StagedShowFiles& operator=(const StagedShowFiles&) = delete;

    // Where the file of this safe relative name is written until the commit;
    // its folders are made.
    std::filesystem::path StagedPath(const std::string& name);
    // The staged file `name` is to replace `target` (an absolute path inside
    // the show folder).
    void Add(const std::string& name, const std::filesystem::path& target);
    // Throws std::runtime_error, with the old set back in place.
    void Commit();

    // "<folder>/.<show folder name>.download".
    static std::filesystem::path StagingFolderFor(const std::filesystem::path& showFolder);

private:
    enum class Step { None, OldMoved, NewPlaced };
    struct Entry
    {
        std::filesystem::path staged;
        std::filesystem::path target;
        std::filesystem::path kept; // the old file while the set is swapped
        bool hadOld = false;
        Step step = Step::None;
    };
    // Undoes the renames of every entry, the last first.
    void RollBack();

    std::filesystem::path folder_;
    std::vector<Entry> entries_;
};

} // namespace kivo::networking
