#pragma once

#include "osc_log_limiter.h"
#include "osc_proc_interface.h"

#include <cstddef>
#include <iostream>

namespace kivo::osc {

// The whole handling of one received datagram, without a socket: parse,
// MessageReceived, address and dispatch. A datagram that does not parse
// writes its failure to log; a command that fails goes to procs' Error,
// as long as log lets a line out. Failure texts are shortened.
// With no procs the message is only parsed.
void HandleOscDatagram(const char* data, std::size_t size, OscProcInterface* procs, OscLogLimiter& log);
// The same for one datagram on its own.
void HandleOscDatagram(const char* data, std::size_t size, OscProcInterface* procs, std::ostream& log = std::cerr);

} // namespace kivo::osc
