#pragma once

#include <cstdint>
#include <string>

namespace midi_commands {

// The MIDI message a remote-control command was bound to.
struct LearnedCommand
{
    std::uint8_t status = 0;  // message kind, channel bits clear (0x90, 0xB0, 0xC0)
    std::uint8_t channel = 0; // 0..15
    std::uint8_t note = 0;    // note, controller or program number
};

// The player's remote-control commands.
enum Command : std::uint8_t {
    Play = 1,
    Stop = 2,
    PauseToggle = 3,
    Continue = 4,
    NextSong = 5,
    PrevSong = 6,
    NextMarker = 7,
    PrevMarker = 8,
    NextBar = 9,
    PrevBar = 10,
};

} // namespace midi_commands

// A MIDI input source of this machine.
class MidiEndPoint
{
public:
    MidiEndPoint(std::string name, unsigned index)
        : name_(std::move(name))
        , index_(index)
    {
    }
    const std::string& GetSourceName() const { return name_; }
    unsigned GetIndex() const { return index_; }

private:
    std::string name_;
    unsigned index_;
};

namespace kivo_audio {

// How SetVolume reads its value.
enum VolumeType : int {
    Linear = 1, // a gain, 1.0 = 0 dB
};

} // namespace kivo_audio
