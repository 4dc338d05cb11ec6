/*
 * Takes one datagram from raw bytes to a command call, catching standard exceptions so that a bad
 * datagram doesn't end the caller's receive loop.
 */
#include "osc_datagram_handler.h"

#include "osc_command_dispatch.h"
#include "osc_message_reader.h"

#include <exception>

namespace kivo::osc {

void HandleOscDatagram(const char* data, std::size_t size, OscProcInterface* procs, OscLogLimiter& log)
{
    OscMessage message;
    try {
        std::size_t consumed = 0;
        message = ParseOscMessage(data, size, consumed);
    } catch (const std::exception& e) {
        log.Write(e.what());
        return;
    }
    if (!procs)
        return;
    try {
        // Comes before the address is parsed, so procs also hears of messages whose command then
        // fails.
        procs->MessageReceived(message);
        DispatchOscCommand(ParseOscCommandAddress(message.address), message, *procs);
    } catch (const std::exception& e) {
        if (log.Admit())
            procs->Error(OscLogLimiter::Shortened(e.what()), "Unable to process OSC command");
    }
}

void HandleOscDatagram(const char* data, std::size_t size, OscProcInterface* procs, std::ostream& log)
{
    // Lives for this call only, so no limit carries over between datagrams.
    OscLogLimiter limiter(log);
    HandleOscDatagram(data, size, procs, limiter);
}

} // namespace kivo::osc
