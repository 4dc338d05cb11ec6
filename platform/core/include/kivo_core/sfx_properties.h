#pragma once

#include <string>

namespace CL {

// The sound-effect data of a sound-effect event: the effect's name.
class SfxProperties {
public:
    SfxProperties() = default;
    explicit SfxProperties(std::string name);

    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

    bool operator==(const SfxProperties& other) const { return name_ == other.name_; }
    bool operator!=(const SfxProperties& other) const { return !(*this == other); }

private:
    std::string name_;
};

} // namespace CL
