#pragma once

#include "kivo_player_core/audio_output.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kivo::player {

class RenderThread;

// The devices of the output paths: each path mapped to a device other than
// the main one opens it as an output of its own, fed by a lane of the
// render thread. A device that does not open is said once, and its path
// plays on the main output until a later Apply opens it.
class PathOutputs
{
public:
    using Factory = std::function<std::unique_ptr<AudioOutput>()>;
    struct Path
    {
        std::string id;
        std::string name;
        std::string device; // empty: the main output
    };

    // An empty factory takes the machine's audio system.
    PathOutputs(Factory factory, RenderThread& render);
    ~PathOutputs();
    PathOutputs(const PathOutputs&) = delete;
    PathOutputs& operator=(const PathOutputs&) = delete;

    // Opens the devices of these paths that are not open yet, retrying
    // those that failed, and closes the rest; each at the main output's
    // rate (0: not known). Returns a warning for each device that did not
    // open and was not said before.
    std::vector<std::string> Apply(const std::vector<Path>& paths, const std::string& mainDevice, unsigned rate);
    // The paths whose device is open, lane by lane.
    std::vector<std::string> BusPaths() const;
    // Stops every device; idempotent.
    void Stop();

private:
    struct Open
    {
        std::string path;
        std::string device;
        std::unique_ptr<AudioOutput> output;
    };

    std::vector<Path> Wanted(const std::vector<Path>& paths, const std::string& mainDevice) const;
    bool OpenStillWanted(const std::vector<Path>& wanted) const;
    void CloseAllLocked();
    // Empty when the device opened, else why not.
    std::string OpenLocked(const Path& path, size_t lane, unsigned rate);

    Factory factory_;
    RenderThread& render_;
    mutable std::mutex mutex_;
    std::vector<Open> open_;                            // lane k is open_[k]
    unsigned rate_ = 0;                                 // the main output's, when they opened
    std::set<std::pair<std::string, std::string>> said_; // (path, device) that failed and was said
};

} // namespace kivo::player
