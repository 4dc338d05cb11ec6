#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace kit {
class StopRequest;
}

namespace kivo::qt {

// Reads the downloaded files that a start parses (the show file, the key
// data, the score, the output-path device file) with the readers and caps of
// a start, before they replace the show's own: a show file that does not read
// would end every later start, online or offline, and the service would
// serve the same file again.
class StagedShowCheck
{
public:
    // Each arrived file by its name in the show folder, with where it waits.
    using Arrived = std::map<std::string, std::filesystem::path>;

    // The show whose folder the files are to replace; its name picks the
    // score as the score view does. Once `cancel` is set a score's read ends
    // at its next step with kit::StopRequest::Stopped.
    StagedShowCheck(std::filesystem::path showFolder, std::string showName,
                    const std::atomic<bool>* cancel = nullptr);

    // Throws std::runtime_error with a text that names the file and why it
    // does not read. A score counts as read only when it reads whole; one
    // that did not arrive is read too when new key data did.
    void operator()(const Arrived& arrived) const;

private:
    void CheckShowFile(const Arrived& arrived) const;
    void CheckDeviceFile(const Arrived& arrived) const;
    void CheckKeyDataAndScore(const Arrived& arrived) const;
    // The score file the score view would read once the files are in, or "".
    std::string ChosenScore(const Arrived& arrived) const;
    // Where a file of the set will come from: the arrived one, else the show's.
    std::filesystem::path Source(const Arrived& arrived, const std::string& name) const;

    std::filesystem::path showFolder_;
    std::string showName_;
    // Shared, so that the check can be copied into a std::function.
    std::shared_ptr<const kit::StopRequest> stop_;
};

} // namespace kivo::qt
