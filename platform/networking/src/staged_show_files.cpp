/*
 * Swaps a set of downloaded files into a show folder by renames that can be undone. StagedPath
 * hands out a place under "new" to write to, and Add records which target that file replaces.
 * Commit, called once the files are written, moves each old file to "old" and the new one into its
 * place, noting on the entry how far it got. RollBack reads those notes to reverse the renames.
 */
#include "staged_show_files.h"

#include <stdexcept>
#include <system_error>

namespace kivo::networking {

namespace fs = std::filesystem;

namespace {

const char* const kNewFolder = "new";
const char* const kOldFolder = "old";

void MakeFolders(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw std::runtime_error("Cannot create the download folder \"" + folder.string() + "\": "
                                 + error.message() + ".");
}

} // namespace

fs::path StagedShowFiles::StagingFolderFor(const fs::path& showFolder)
{
    const fs::path clean = showFolder.lexically_normal();
    // A trailing slash leaves an empty filename, so the name then comes from one level up:
    // "/shows/Gala/" and "/shows/Gala" both give "/shows/.Gala.download".
    const fs::path name = clean.has_filename() ? clean.filename() : clean.parent_path().filename();
    const fs::path parent = clean.has_filename() ? clean.parent_path() : clean.parent_path().parent_path();
    return parent / ("." + name.string() + ".download");
}

StagedShowFiles::StagedShowFiles(const fs::path& showFolder)
    : folder_(StagingFolderFor(showFolder))
{
    // What an earlier, interrupted download left is not trusted.
    std::error_code error;
    fs::remove_all(folder_, error);
    if (error)
        throw std::runtime_error("Cannot clear the download folder \"" + folder_.string() + "\": "
                                 + error.message() + ".");
    MakeFolders(folder_ / kNewFolder);
    MakeFolders(folder_ / kOldFolder);
}

StagedShowFiles::~StagedShowFiles()
{
    std::error_code error;
    fs::remove_all(folder_, error);
}

fs::path StagedShowFiles::StagedPath(const std::string& name)
{
    const fs::path path = folder_ / kNewFolder / fs::path(name);
    MakeFolders(path.parent_path());
    return path;
}

void StagedShowFiles::Add(const std::string& name, const fs::path& target)
{
    Entry entry;
    entry.staged = folder_ / kNewFolder / fs::path(name);
    entry.target = target;
    // Numbered by position, so equal file names from different subfolders cannot collide here.
    entry.kept = folder_ / kOldFolder / std::to_string(entries_.size());
    entries_.push_back(std::move(entry));
}

void StagedShowFiles::Commit()
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        std::error_code error;
        fs::create_directories(entry.target.parent_path(), error);
        std::error_code statusError; // set for a file that is not there
        // symlink_status looks at the link itself, so a dangling link still counts as an old file
        // to keep.
        const bool hadOld = !error && fs::exists(fs::symlink_status(entry.target, statusError));
        if (!error && hadOld) {
            fs::rename(entry.target, entry.kept, error);
            if (!error)
                entry.step = Step::OldMoved;
        }
        if (!error) {
            fs::rename(entry.staged, entry.target, error);
            if (!error)
                entry.step = Step::NewPlaced;
        }
        // RollBack reads this, so it is set before the error check.
        entry.hadOld = hadOld;
        if (error) {
            RollBack();
            throw std::runtime_error("Cannot replace \"" + entry.target.filename().string() + "\": "
                                     + error.message() + ".");
        }
    }
}

void StagedShowFiles::RollBack()
{
    // If two entries share a target, the later one's kept file is the earlier one's new file, so
    // only this order brings back the original.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        std::error_code error;
        if (entry->step == Step::NewPlaced)
            fs::rename(entry->target, entry->staged, error);
        if (entry->step != Step::None && entry->hadOld)
            fs::rename(entry->kept, entry->target, error);
        entry->step = Step::None;
    }
}

} // namespace kivo::networking
