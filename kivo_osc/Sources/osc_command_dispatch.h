#pragma once

#include "osc_command_address.h"
#include "osc_message.h"
#include "osc_proc_interface.h"

namespace kivo::osc {

// Calls the operation of procs that the address and the message's arguments
// name. Throws std::runtime_error for an unknown event action and for
// arguments it refuses: a number that is not finite, a level out of range,
// a sound-effect fade without its time.
void DispatchOscCommand(const OscCommandAddress& address, const OscMessage& message, OscProcInterface& procs);

} // namespace kivo::osc
