#pragma once

#include <QString>

#include <map>

// Program numbers (counted from 0) of the General MIDI Level 1 sound set and
// drum kits, keyed and therefore ordered by name.
std::map<QString, int> GeneralMidiInstruments();
std::map<QString, int> GeneralMidiDrumKits();
