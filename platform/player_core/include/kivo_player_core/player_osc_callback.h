#pragma once

#include <cstdint>

namespace CL {
class Osc;
}

namespace kivo {

// Receives the show's OSC cues from the player. EnqueueEvent is called on a
// player thread for each cue reached while playing and OSC processing is on.
class PlayerOscCallback
{
public:
    virtual ~PlayerOscCallback();
    virtual void ExecuteEvent(const CL::Osc& cue, unsigned int delay) = 0;
    virtual void EnqueueEvent(const CL::Osc& cue, unsigned int delay) = 0;
    virtual void SetDefaultPort(std::uint16_t port) = 0;
};

} // namespace kivo
