#pragma once

#include "kivo_player_core/pellora_interface.h"

namespace kivo {

// This product's player: the mixer player with OSC control, handing the
// show's OSC cues to the callback while OSC processing is on.
class Pellora2Interface : public PelloraInterface
{
public:
    using PelloraInterface::PelloraInterface;

    void SetOscControlDefaultPort(unsigned short port) override;
    void DoOscProcessing(bool on) override;
    unsigned short GetOscControlDefaultPort() const { return port_.load(); }
    bool IsOscProcessing() const { return oscProcessing_.load(); }

private:
    std::atomic<unsigned short> port_{55037};
};

} // namespace kivo
