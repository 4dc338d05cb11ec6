/*
 * Keeps the OSC settings: the port is stored even without a callback, but processing turns on only
 * if one exists.
 */
#include "kivo_player_core/pellora2_interface.h"

#include "kivo_player_core/player_osc_callback.h"

namespace kivo {

void Pellora2Interface::SetOscControlDefaultPort(unsigned short port)
{
    port_ = port;
    if (auto callback = oscCallback())
        callback->SetDefaultPort(port);
}

void Pellora2Interface::DoOscProcessing(bool on)
{
    oscProcessing_ = on && oscCallback() != nullptr;
}

} // namespace kivo
