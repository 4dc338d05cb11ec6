/*
 * Keeps the open device outputs in step with the paths that name a device of their own. Apply
 * filters the paths, closes everything if an open one no longer fits, then opens what is missing,
 * each on the lane numbered by its place in open_. From then on the device pulls its frames from
 * the render thread through that lane. One mutex covers Apply, BusPaths and Stop; the methods
 * ending in Locked expect it to be held.
 */
#include "render/path_outputs.h"

#include "render/render_thread.h"

#include <algorithm>

namespace kivo::player {

// The render thread is held by reference and used by the device callbacks, so it must outlive this
// object.
PathOutputs::PathOutputs(Factory factory, RenderThread& render)
    : factory_(factory ? std::move(factory) : Factory(&MakeSystemAudioOutput))
    , render_(render)
{
}

PathOutputs::~PathOutputs()
{
    Stop();
}

std::vector<PathOutputs::Path> PathOutputs::Wanted(const std::vector<Path>& paths, const std::string& mainDevice) const
{
    std::vector<Path> wanted;
    for (const Path& p : paths)
        if (!p.device.empty() && p.device != mainDevice)
            wanted.push_back(p);
    return wanted;
}

// A path moved from device A to B matches no wanted entry and gives false; paths merely added
// leave the result true.
bool PathOutputs::OpenStillWanted(const std::vector<Path>& wanted) const
{
    for (const Open& o : open_) {
        const bool kept = std::any_of(wanted.begin(), wanted.end(),
                                      [&](const Path& p) { return p.id == o.path && p.device == o.device; });
        if (!kept)
            return false;
    }
    return true;
}

std::vector<std::string> PathOutputs::Apply(const std::vector<Path>& paths, const std::string& mainDevice,
                                            unsigned rate)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const std::vector<Path> wanted = Wanted(paths, mainDevice);
    // Lanes are handed out in order and the paths' buses follow them: a
    // device no longer wanted, or a main output at another rate, closes
    // them all, to be handed out anew.
    if (!OpenStillWanted(wanted) || rate != rate_)
        CloseAllLocked();
    // Rate 0 counts as a value of its own: outputs opened at 0 are reopened once Apply comes with
    // 48000.
    rate_ = rate;
    std::vector<std::string> warnings;
    for (const Path& p : wanted) {
        // The id alone is enough here, as an entry whose device changed has already been closed
        // above.
        const bool isOpen = std::any_of(open_.begin(), open_.end(), [&](const Open& o) { return o.path == p.id; });
        if (isOpen)
            continue;
        const auto key = std::make_pair(p.id, p.device);
        // open_ only grows at its end or is emptied whole, so its size is the next free lane.
        const std::string failure =
            open_.size() < RenderThread::maxLanes ? OpenLocked(p, open_.size(), rate) : "could not be opened";
        if (failure.empty()) {
            // Forgotten on success, so that a later failure of the same pair is told again.
            said_.erase(key);
            continue;
        }
        if (said_.insert(key).second)
            warnings.push_back("The audio device \"" + p.device + "\" of the output path \"" + p.name + "\" "
                               + failure + ". The path plays on the main output.");
    }
    return warnings;
}

std::string PathOutputs::OpenLocked(const Path& path, size_t lane, unsigned rate)
{
    std::unique_ptr<AudioOutput> output = factory_();
    if (!output)
        return "could not be opened";
    output->PreferRate(rate);
    RenderThread& render = render_;
    // The lane and the probe are ready before Start, as callbacks may begin at once. The lambdas
    // refer to the render thread itself, not to this local name, and stay valid after the return.
    render.Lane(lane).Open();
    output->SetFilledProbe([&render, lane] { return render.LaneFilled(lane); });
    const bool started = output->Start(path.device, [&render, lane](float* f, unsigned n, unsigned r, double t) {
        render.LaneCallback(lane, f, n, r, t);
    });
    // Its frames are the main output's: at another rate they would not keep time.
    const bool otherRate = started && rate != 0 && output->SampleRate() != 0 && output->SampleRate() != rate;
    if (!started || otherRate) {
        output->Stop();
        render.Lane(lane).Close();
        return otherRate ? "does not play at " + std::to_string(rate) + " Hz, the main output's rate"
                         : "could not be opened";
    }
    render.Lane(lane).SetLatencyFrames(output->LatencyFrames());
    open_.push_back(Open{path.id, path.device, std::move(output)});
    return {};
}

void PathOutputs::CloseAllLocked()
{
    // Each output stops before its lane closes, and is destroyed only after all have stopped.
    for (size_t k = 0; k < open_.size(); ++k) {
        open_[k].output->Stop();
        render_.Lane(k).Close();
    }
    open_.clear();
}

std::vector<std::string> PathOutputs::BusPaths() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::string> paths;
    for (const Open& o : open_)
        paths.push_back(o.path);
    return paths;
}

// said_ is kept, so an Apply after this does not repeat old warnings.
void PathOutputs::Stop()
{
    std::lock_guard<std::mutex> guard(mutex_);
    CloseAllLocked();
}

} // namespace kivo::player
