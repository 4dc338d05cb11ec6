#pragma once

#include <string>

namespace kivo::osc {

// A command address taken apart: /kivo/, keyword and value pairs (show,
// song, event, sfx), then the action.
struct OscCommandAddress
{
    std::string show;
    std::string song;
    std::string id;
    std::string action;
    bool isEvent = false;
    bool isSfx = false;
};

// Throws std::runtime_error for an address outside the command set.
OscCommandAddress ParseOscCommandAddress(const std::string& address);

} // namespace kivo::osc
