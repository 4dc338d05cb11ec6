#include "kivo_player_core/interface.h"

#include "kivo_player_core/engine.h"

// The device each output path plays on; kept apart from the change log,
// whose paths are the show's and shared.

void Interface::SetOutputPathDevice(const std::string& pathId, const std::string& deviceUid)
{
    {
        std::lock_guard<std::mutex> guard(routingMutex_);
        pathDevices_[pathId] = deviceUid;
    }
    RouteOutputPaths();
}

void Interface::RemoveOutputPathDevice(const std::string& pathId)
{
    {
        std::lock_guard<std::mutex> guard(routingMutex_);
        pathDevices_.erase(pathId);
    }
    RouteOutputPaths();
}

std::map<std::string, std::string> Interface::GetOutputPathDevices() const
{
    std::lock_guard<std::mutex> guard(routingMutex_);
    return pathDevices_;
}

// The change log's paths, each on this machine's device for it where one
// is chosen, else on the device the log names: the log travels between
// machines, their devices do not.
void Interface::RouteOutputPaths()
{
    std::vector<kivo::player::Engine::OutputPathDevice> routed;
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        std::lock_guard<std::mutex> routing(routingMutex_);
        for (const CL::OutputPath& p : editor_.GetOutputPaths()) {
            const auto chosen = pathDevices_.find(p.GetId());
            routed.push_back({p.GetId(), p.GetName(), chosen != pathDevices_.end() ? chosen->second : p.GetDeviceId()});
        }
    }
    engine().SetOutputPaths(std::move(routed));
}
