#include "osc_datagram_handler.h"

#include "osc_command_dispatch.h"
#include "osc_message_reader.h"

#include <exception>

namespace kivo::osc {

void HandleOscDatagram(const char* data, std::size_t size, OscProcInterface* procs, std::ostream& log)
{
    OscMessage message;
    try {
        std::size_t consumed = 0;
        message = ParseOscMessage(data, size, consumed);
    } catch (const std::exception& e) {
        log << e.what() << "\n";
        return;
    }
    if (!procs)
        return;
    try {
        procs->MessageReceived(message);
        DispatchOscCommand(ParseOscCommandAddress(message.address), message, *procs);
    } catch (const std::exception& e) {
        procs->Error(e.what(), "Unable to process OSC command");
    }
}

} // namespace kivo::osc
