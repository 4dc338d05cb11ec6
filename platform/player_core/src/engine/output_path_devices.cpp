#include "kivo_player_core/interface.h"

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
