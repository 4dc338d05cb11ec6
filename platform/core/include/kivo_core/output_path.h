#pragma once

#include <string>

namespace CL {

// A named output path of the show and the audio device it is mapped to on
// this machine (identifier and name; empty for the default device).
class OutputPath {
public:
    OutputPath() = default;
    OutputPath(std::string id, std::string name, std::string deviceId = std::string(),
               std::string deviceName = std::string());

    const std::string& GetId() const { return id_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetDeviceId() const { return deviceId_; }
    const std::string& GetDeviceName() const { return deviceName_; }
    void SetId(const std::string& id) { id_ = id; }
    void SetName(const std::string& name) { name_ = name; }
    void SetDeviceId(const std::string& deviceId) { deviceId_ = deviceId; }
    void SetDeviceName(const std::string& deviceName) { deviceName_ = deviceName; }

    bool operator==(const OutputPath& other) const;
    bool operator!=(const OutputPath& other) const { return !(*this == other); }

private:
    std::string id_;
    std::string name_;
    std::string deviceId_;
    std::string deviceName_;
};

} // namespace CL
