/*
 * Describes an output by its own id and name and those of its device; a renamed device alone makes
 * two paths unequal.
 */
#include "kivo_core/output_path.h"

#include <utility>

namespace CL {

OutputPath::OutputPath(std::string id, std::string name, std::string deviceId, std::string deviceName)
    : id_(std::move(id)), name_(std::move(name)), deviceId_(std::move(deviceId)), deviceName_(std::move(deviceName))
{
}

bool OutputPath::operator==(const OutputPath& other) const
{
    return id_ == other.id_ && name_ == other.name_ && deviceId_ == other.deviceId_ &&
           deviceName_ == other.deviceName_;
}

} // namespace CL
