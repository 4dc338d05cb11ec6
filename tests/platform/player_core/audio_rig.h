#pragma once

#include "player_fixture.h"

#include "kivo_core/event_kinds.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A player on a virtual clock whose audio the test pulls, and what analyses
// the rendered audio: pitch by zero crossings, click onsets.
namespace audio_rig {

constexpr unsigned rate = 48000;
using EventPtr = std::shared_ptr<cmn::KivoEvent>;

// A song in 4/4 with one stem at full volume ("" for none).
kivo::player::SongData Song(std::string number, double bpm, uint32_t bars, std::string stem);
// A mono sine at amplitude 0.5.
void WriteTone(const QString& path, double hz, double seconds);

// Bar/beat events with the clock time they came at.
class BeatTimes
{
public:
    explicit BeatTimes(std::shared_ptr<kivo::player::VirtualClock> clock);
    std::vector<int64_t> Times();
    void Clear();

private:
    std::shared_ptr<kivo::player::VirtualClock> clock_;
    notify::EventObserver observer_;
    std::mutex mutex_;
    std::vector<int64_t> times_;
};

struct AudioRig
{
    // Writes a 30 s 440 Hz "tone.wav" and the show; write puts further files
    // into the show folder before the player opens it.
    // effects is the show's sound-effect list; options adds to what the
    // player runs on.
    AudioRig(std::vector<kivo::player::SongData> songs, const std::vector<EventPtr>& song1Events = {},
             const std::function<void(const QTemporaryDir&)>& write = {},
             std::function<void(PulledOutput&)> device = {},
             std::vector<kivo::player::SoundEffectData> effects = {},
             const std::function<void(kivo::player::PlayerOptions&)>& options = {});
    ~AudioRig();

    // The device runs before anything plays, as a real one does.
    bool Prime(unsigned frames);
    // Plays and pulls `seconds` in 512-frame buffers; `left` is the left
    // channel from `before` seconds (at most 30 ms) ahead of the song's heard
    // start on (ring and buffer latency counted).
    bool PlayHeard(double seconds, std::vector<float>& left, double before = 0.0);
    // The same in stereo, from the song's heard start.
    bool PlayHeardStereo(double seconds, std::vector<float>& stereo);

    QTemporaryDir dir;
    std::shared_ptr<kivo::player::VirtualClock> clock = std::make_shared<kivo::player::VirtualClock>();
    PulledOutput* out = nullptr;
    std::unique_ptr<kivo::Pellora2Interface> player;
};

std::vector<float> Left(const std::vector<float>& stereo, size_t fromFrame);
double ZeroCrossingHz(const std::vector<float>& x);
// Frames where a click starts: the first loud sample after 50 ms of quiet.
std::vector<size_t> Onsets(const std::vector<float>& x);
float Peak(const std::vector<float>& x);

// Waits (5 s at most) until the effect bank has read this many more files than before.
bool EffectsRead(uint64_t before, uint64_t files);
// The texts of the player's warnings in the log.
std::vector<std::string> Warnings(const EventLog& log);

} // namespace audio_rig
