#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::player {

// One tempo change: quarter notes per minute from this tick on.
struct TempoPoint
{
    uint32_t tick = 0;
    double bpm = 120.0;
};

// One meter change; it starts a bar.
struct MeterPoint
{
    uint32_t tick = 0;
    uint32_t numerator = 4;
    uint32_t denominator = 4;
};

// Key signature: sharps (positive) or flats (negative), and the mode.
struct KeyPoint
{
    uint32_t tick = 0;
    int sharpsFlats = 0;
    int mode = 0; // 0 major, 1 minor
};

// First tick of a score page (pages are numbered through the whole show).
struct PageStart
{
    uint32_t page = 1;
    uint32_t tick = 0;
};

struct TrackData
{
    uint16_t id = 0;
    std::string name;
    bool vocal = false;
    uint8_t program = 0;
    uint8_t volume = 100; // 0..127
    uint8_t pan = 64;     // 0 left .. 64 centre .. 127 right
    std::string audioFile; // relative to the show folder; empty: no stem
};

struct SongData
{
    std::string number;
    std::string name;
    uint32_t length = 0;         // ticks of the song's timeline
    uint32_t startTick = 0;      // bar 1 beat 1, after a pick-up
    uint32_t audioStartTick = 0; // where the music starts
    uint32_t audioEndTick = 0;   // where the music ends
    std::vector<TempoPoint> tempoMap;
    std::vector<MeterPoint> meterMap;
    std::vector<KeyPoint> keyMap;
    std::vector<PageStart> pages;
    std::vector<TrackData> tracks;
    uint8_t attacca = 0; // 0 plays, 1 continues into the next song, 2 skipped
};

struct OutputPathData
{
    std::string id;
    std::string name;
    std::string deviceId;
    std::string deviceName;
};

// Where a sound-effect event's audio comes from: the change log names the
// effect, the show says what it is.
struct SoundEffectData
{
    std::string name;
    std::string audioFile;   // relative to the show folder, like a stem's
    double gain = 1.0;       // linear
    double pan = 0.0;        // -1 left .. 0 centre .. 1 right
    double fadeInSeconds = 0;
    double fadeOutSeconds = 0;
    bool loop = false;       // a point effect plays again from its start until stopped
    std::string outputPath;  // the output path's id; empty: the main output
};

struct ShowData
{
    std::string name;
    std::vector<SongData> songs;
    std::vector<OutputPathData> outputPaths;
    std::vector<SoundEffectData> soundEffects;
};

} // namespace kivo::player
