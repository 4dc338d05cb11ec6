#include "kivo_player_core/engine.h"

#include "render/path_outputs.h"

namespace kivo::player {

void Engine::SetOutputPaths(std::vector<OutputPathDevice> paths)
{
    std::lock_guard<std::mutex> guard(mutex_);
    outputPaths_ = std::move(paths);
}

// At a song load: devices open and close between songs, never within one.
void Engine::OpenPathOutputsLocked()
{
    if (quit_ || !pathsOpen_)
        return;
    std::vector<PathOutputs::Path> paths;
    for (const OutputPathDevice& p : outputPaths_)
        paths.push_back({p.id, p.name, p.device});
    for (const std::string& warning : paths_->Apply(paths, outputDevice_, mainRate_.load()))
        QueueLocked(Warning, 0, warning);
    busPaths_ = paths_->BusPaths();
}

} // namespace kivo::player
