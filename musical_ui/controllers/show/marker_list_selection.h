#pragma once

#include <cstdint>

namespace kivo::qt {

// The payload of the notification the edit controller publishes when the
// user chooses a marker in the marker list: where the marker is and whether
// the player was playing.
struct MarkerListSelection
{
    static constexpr const char* kNotification = "editControllerMarkerListSelected";

    std::int32_t tick = 0;
    bool playing = false;
};

} // namespace kivo::qt
