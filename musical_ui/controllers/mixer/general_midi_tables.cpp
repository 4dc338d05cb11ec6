/*
 * Builds lookup maps from instrument and drum kit names to program numbers. Instruments get their
 * number from their place in a nested table, while the kits spell theirs out because they have
 * gaps. Each call returns a fresh map, which the caller owns.
 */
#include "general_midi_tables.h"

#include <array>

namespace {

using Family = std::array<const char*, 8>;

// Families of eight consecutive programs, in program order.
const std::array<Family, 16> kFamilies = {{
    {"Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky Tonk Piano",
     "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavi"},
    {"Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer"},
    {"Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica",
     "Tango Accordion"},
    {"Acoustic Guitar Nylon", "Acoustic Guitar Steel", "Electric Guitar Jazz", "Electric Guitar Clean",
     "Electric Guitar Muted", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics"},
    {"Acoustic Bass", "Electric Bass Finger", "Electric Bass Pick", "Fretless Bass", "Slap Bass 1", "Slap Bass 2",
     "Synth Bass 1", "Synth Bass 2"},
    {"Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani"},
    {"String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2", "Choir Aahs", "Voice Oohs",
     "Synth Voice", "Orchestra Hit"},
    {"Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "Synth Brass 1",
     "Synth Brass 2"},
    {"Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet"},
    {"Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina"},
    {"Lead 1 (Square)", "Lead 2 (Sawtooth)", "Lead 3 (Calliope)", "Lead 4 (Chiff)", "Lead 5 (Charang)",
     "Lead 6 (Voice)", "Lead 7 (Fifths)", "Lead 8 (Bass + Lead)"},
    {"Pad 1 (New Age)", "Pad 2 (Warm)", "Pad 3 (Polysynth)", "Pad 4 (Choir)", "Pad 5 (Bowed)", "Pad 6 (Metallic)",
     "Pad 7 (Halo)", "Pad 8 (Sweep)"},
    {"FX 1 (Rain)", "FX 2 (Soundtrack)", "FX 3 (Crystal)", "FX 4 (Atmosphere)", "FX 5 (Brightness)",
     "FX 6 (Goblins)", "FX 7 (Echoes)", "FX 8 (Sci-Fi)"},
    {"Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bag Pipe", "Fiddle", "Shanai"},
    {"Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum",
     "Reverse Cymbal"},
    {"Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause",
     "Gunshot"},
}};

} // namespace

// The counter runs on across the families, so a number is family index times 8 plus the place in
// the family. Violin opens the sixth family and gets 5 * 8 + 0 = 40; the last name, Gunshot, gets
// 15 * 8 + 7 = 127. Adding, dropping or moving a name would renumber those after it. Names must
// also stay distinct, since a repeated one would overwrite the earlier entry.
std::map<QString, int> GeneralMidiInstruments()
{
    std::map<QString, int> instruments;
    int program = 0;
    for (const Family& family : kFamilies) {
        for (const char* name : family)
            instruments[QString::fromLatin1(name)] = program++;
    }
    return instruments;
}

// The map sorts by name, not by number: iteration starts with "808/909 Drums" (25), not with kit
// 0. Use the mapped value as the program, never the position in the map.
std::map<QString, int> GeneralMidiDrumKits()
{
    return {
        {"Standard Drums", 0},     {"Standard Drums 2", 1}, {"Room Drums", 8},   {"Power Drums", 16},
        {"Electronic Drums", 24},  {"808/909 Drums", 25},   {"Dance Drums", 26}, {"Jazz Drums", 32},
        {"Brush Drums", 40},       {"Orchestral Percussion", 48}, {"SFX Kit", 56},
    };
}
