#pragma once

#include "osc_param.h"

#include <memory>
#include <string>
#include <vector>

namespace kivo::osc {

// One message: its address bytes exactly as received and its arguments in
// wire order.
struct OscMessage
{
    std::string address;
    std::vector<std::unique_ptr<OscParam>> params;
};

} // namespace kivo::osc
