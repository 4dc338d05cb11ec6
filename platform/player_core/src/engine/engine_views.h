#pragma once

#include "kivo_player_core/engine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kivo::player {

// Where play stands: a tick while held, else the anchor and the time since.
struct Engine::PositionView
{
    bool advancing = false;
    uint32_t tick = 0; // while not advancing
    uint32_t anchorTick = 0;
    int64_t anchorNs = 0;
    std::shared_ptr<const SongTiming> timing; // the current song's

    uint32_t At(const SongTiming& t, int64_t now) const
    {
        if (!advancing)
            return tick;
        if (now < anchorNs)
            return anchorTick; // not heard yet
        const double seconds = t.SecondsAt(anchorTick) + (now - anchorNs) / 1e9;
        return std::min(t.TickAt(seconds), t.Length());
    }
    bool Same(const PositionView& o) const
    {
        return advancing == o.advancing && tick == o.tick && anchorTick == o.anchorTick && anchorNs == o.anchorNs
            && timing == o.timing;
    }
};

// The settings and the current song's mixer, as the queries answer them.
struct Engine::SettingsView
{
    double tempoScale = 1.0;
    int transposition = 0;
    double volume = 1.0;
    uint8_t clickVolume = 100;
    std::string outputDevice;
    std::vector<TrackState> tracks;    // the current song's
    std::vector<uint32_t> markerTicks; // the current song's, ascending
    std::vector<std::shared_ptr<const SongTiming>> timings;
    std::vector<uint8_t> attacca;
};

} // namespace kivo::player
