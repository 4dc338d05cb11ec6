#pragma once

#include "kivo_player_core/show_data.h"

#include <QByteArray>

#include <stdexcept>
#include <string>

namespace kivo::player {

// A show file that is missing, unreadable, malformed or of a newer format.
class ShowFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The show description "show.json" in a show folder. UTF-8 JSON:
//   "format"  "<major>.<minor>" (this build reads major 1; it writes 1.1 when
//             the show has sound effects, else 1.0, which earlier builds wrote)
//   "name"    the show's name
//   "songs"   [{"number", "name", "length", "startTick" (bar 1 beat 1, after a
//             pick-up), "audioStartTick", "audioEndTick", "attacca" (0 plays,
//             1 runs on, 2 skipped; the change log may override it),
//             "tempoMap" [{"tick", "bpm" (quarter notes a minute)}],
//             "meterMap" [{"tick", "numerator", "denominator"}],
//             "keyMap" [{"tick", "sharpsFlats" (-7..7), "mode" (0 major, 1 minor)}],
//             "pages" [{"page" (through the show, from 1), "tick"}],
//             "tracks" [{"id", "name", "vocal", "program", "volume", "pan"
//             (0..127), "audio" (optional stem, a WAV path inside the folder)}]}]
//   "outputPaths" [{"id", "name", "deviceId", "deviceName"}]
//   "soundEffects" (optional) [{"name" (unique, what the change log's events
//             name), "file" (a WAV path inside the folder), "gain" (linear,
//             0..16, default 1), "pan" (-1..1, default 0), "fadeIn", "fadeOut"
//             (seconds, 0..600, default 0), "loop" (default false),
//             "outputPath" (an output path's id; default "" and an id the show
//             does not list: the main output)}]
// Ticks are 480 to the quarter note. A song needs a number, a length and a
// tempo map; the meter defaults to 4/4 and the other lists to empty.
// Values past sound bounds are refused, so that no file can make the player
// loop or fill the memory; the bounds hold shows of many hours with
// thousands of tempo changes.
class ShowFile
{
public:
    static constexpr int formatMajor = 1;
    // The newest minor format this build writes.
    static constexpr int formatMinor = 1;
    static constexpr const char* fileName = "show.json";

    static constexpr long long maxFileBytes = 32LL * 1024 * 1024;
    static constexpr size_t maxSongs = 10000;
    // About 39 hours at 120 BPM, 4.6 hours at 1000 BPM.
    static constexpr uint32_t maxSongLength = uint32_t(1) << 27;
    static constexpr size_t maxTempoPoints = 100000;
    static constexpr size_t maxMeterPoints = 10000;
    static constexpr size_t maxKeyPoints = 10000;
    static constexpr size_t maxPages = 100000;
    static constexpr size_t maxTracks = 1024;
    static constexpr size_t maxSoundEffects = 1024;
    static constexpr double maxEffectGain = 16.0;
    static constexpr double maxEffectFadeSeconds = 600.0;
    // Bar lines and beats of one song as its meter map lays them out.
    static constexpr uint64_t maxBeats = 2000000;

    // Throws ShowFileError with a text naming the file and the fault.
    static ShowData Read(const std::string& path);
    static ShowData ReadFolder(const std::string& showFolder);
    // The file's bytes read as Read reads them; path names it in the errors.
    static ShowData FromJson(const QByteArray& bytes, const std::string& path);

    // Replaces the file atomically; throws ShowFileError when it cannot.
    static void Write(const std::string& path, const ShowData& show);
};

} // namespace kivo::player
