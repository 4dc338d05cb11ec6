#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivo::player {

// A MIDI input system: lists sources and delivers the messages of the one open.
class MidiInput
{
public:
    using MessageFunction = std::function<void(const std::vector<uint8_t>& message)>;

    virtual ~MidiInput() = default;
    virtual std::vector<std::string> SourceNames() = 0;
    // Throws std::runtime_error when the source cannot be opened.
    virtual void Open(unsigned index, MessageFunction onMessage) = 0;
    virtual void Close() = 0;
};

// The machine's MIDI system; with none it lists no sources.
std::unique_ptr<MidiInput> MakeSystemMidiInput();

} // namespace kivo::player
