/*
 * Names MIDI status bytes. Channel messages are listed with channel nibble 0, so a status below
 * 0xF0 must be masked before lookup: 0x93 is found as 0x90. The undefined 0xF4, 0xF5, 0xF9 and
 * 0xFD have no entry.
 */
#include "kivo_core/midi_status_names.h"

namespace std_midi::sb {

const std::map<std::uint8_t, std::string> status_names = {
    {0x80, "Note Off"},
    {0x90, "Note On"},
    {0xA0, "Key Pressure"},
    {0xB0, "Control Change"},
    {0xC0, "Program Change"},
    {0xD0, "Channel Pressure"},
    {0xE0, "Pitch Bend"},
    {0xF0, "System Exclusive"},
    {0xF1, "Time Code Quarter Frame"},
    {0xF2, "Song Position"},
    {0xF3, "Song Select"},
    {0xF6, "Tune Request"},
    {0xF7, "End of Exclusive"},
    {0xF8, "Timing Clock"},
    {0xFA, "Start"},
    {0xFB, "Continue"},
    {0xFC, "Stop"},
    {0xFE, "Active Sensing"},
    {0xFF, "System Reset"},
};

} // namespace std_midi::sb
