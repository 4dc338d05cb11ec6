/*
 * Splits an OSC address into the fields of a command. The prefix is checked first, the rest is cut
 * at slashes, and the pieces are read as keyword and value pairs until a single one is left, which
 * becomes the action. Nothing is kept between calls.
 */
#include "osc_command_address.h"

#include <stdexcept>
#include <vector>

namespace kivo::osc {

namespace {

const std::string kPrefix = "/kivo/";

// The parts after the prefix; a trailing slash adds none.
std::vector<std::string> SplitParts(const std::string& address)
{
    std::vector<std::string> parts;
    // Relies on the caller having checked the prefix: an address that is just the prefix gives no
    // parts, while a doubled slash gives an empty one.
    std::size_t start = kPrefix.size();
    while (start < address.size()) {
        const std::size_t slash = address.find('/', start);
        if (slash == std::string::npos) {
            parts.push_back(address.substr(start));
            break;
        }
        parts.push_back(address.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

} // namespace

OscCommandAddress ParseOscCommandAddress(const std::string& address)
{
    if (address.size() < kPrefix.size())
        throw std::runtime_error("OSC command is too short for processing.");
    if (address.compare(0, kPrefix.size(), kPrefix) != 0)
        throw std::runtime_error("OSC commands to KIVO software must start with /kivo/");

    OscCommandAddress command;
    const std::vector<std::string> parts = SplitParts(address);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // An unpaired last part is the action: /kivo/show/A/play sets show to A and action to
        // play, while /kivo/show/A leaves the action empty.
        if (i + 1 == parts.size()) {
            command.action = part;
            break;
        }
        const std::string& value = parts[++i];
        if (part == "show") {
            command.show = value;
        } else if (part == "song") {
            command.song = value;
        } else if (part == "event") {
            command.id = value;
            command.isEvent = true;
        } else if (part == "sfx") {
            command.id = value;
            command.isSfx = true;
        } else {
            throw std::runtime_error("Unknown OSC command part: " + part);
        }
    }
    return command;
}

} // namespace kivo::osc
