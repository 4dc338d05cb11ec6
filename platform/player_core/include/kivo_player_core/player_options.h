#pragma once

#include "kivo_player_core/audio_output.h"
#include "kivo_player_core/clock.h"
#include "kivo_player_core/midi_input.h"

#include <functional>
#include <memory>

namespace kivo::player {

// What the player runs on; empty members take the machine's own (steady
// clock, the audio system, the MIDI system).
struct PlayerOptions
{
    std::shared_ptr<Clock> clock;
    std::unique_ptr<AudioOutput> audio;
    // Makes an output for the device of an output path, one per device opened.
    std::function<std::unique_ptr<AudioOutput>()> pathOutputs;
    std::unique_ptr<MidiInput> midi;
};

} // namespace kivo::player
