/*
 * Builds a player on a virtual clock with an output the test pulls, and measures the samples that
 * come out. AudioRig writes a show folder, opens the player on it and keeps a pointer to the
 * output. The play methods start the song, pull stereo buffers and cut off the lead-in before the
 * song is heard. The free functions then work on the resulting samples, while BeatTimes notes beat
 * events on the same clock.
 */
#include "audio_rig.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/change_log_file.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace kivo::player;

namespace audio_rig {

SongData Song(std::string number, double bpm, uint32_t bars, std::string stem)
{
    SongData s;
    s.number = number;
    s.name = "Song " + number;
    // A bar of 4/4 is 1920 ticks, so 2 bars give 3840. The audio end is set to the same tick.
    s.length = bars * 1920;
    s.audioEndTick = s.length;
    s.tempoMap = {{0, bpm}};
    s.meterMap = {{0, 4, 4}};
    s.keyMap = {{0, 0, 0}};
    s.tracks = {{1, "Piano", false, 0, 127, 64, stem}};
    return s;
}

void WriteTone(const QString& path, double hz, double seconds)
{
    AudioClip clip;
    clip.sampleRate = rate;
    clip.samples.resize(static_cast<size_t>(seconds * rate));
    // The phase comes from the sample index, not from a running sum, so rounding does not build up
    // over a long tone.
    for (size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = static_cast<float>(0.5 * std::sin(6.283185307179586 * hz * i / rate));
    WavFile::Write(path.toStdString(), clip);
}

BeatTimes::BeatTimes(std::shared_ptr<VirtualClock> clock)
    : clock_(std::move(clock))
{
    observer_.SetCallbackFunc(
        [this](int, int, const char*, void*) {
            // The lock lets Times and Clear run on another thread than the one that delivers the
            // event.
            std::lock_guard<std::mutex> guard(mutex_);
            times_.push_back(clock_->NowNs());
        },
        nullptr);
    observer_.Register(notify::PlayerEventKind::BarBeat, static_cast<int>(notify::PlayerEventKind::BarBeat));
}

// Returns a copy made under the lock, so the caller can walk it while more beats arrive.
std::vector<int64_t> BeatTimes::Times()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return times_;
}

void BeatTimes::Clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    times_.clear();
}

AudioRig::AudioRig(std::vector<SongData> songs, const std::vector<EventPtr>& song1Events,
                   const std::function<void(const QTemporaryDir&)>& write, std::function<void(PulledOutput&)> device,
                   std::vector<SoundEffectData> effects, const std::function<void(PlayerOptions&)>& more)
{
    // Runs before the rig writes its own files, so the hook should avoid the names tone.wav,
    // show.json and audio-1.0.logdata.
    if (write)
        write(dir);
    ShowData show;
    show.name = "Audio";
    show.songs = std::move(songs);
    show.soundEffects = std::move(effects);
    const std::string path = dir.path().toStdString();
    WriteTone(dir.filePath("tone.wav"), 440.0, 30.0);
    ShowFile::Write(path + "/show.json", show);
    WriteChangeLog(path + "/audio-1.0.logdata", song1Events);
    PlayerOptions options;
    options.clock = clock;
    auto pulled = std::make_unique<PulledOutput>(rate);
    // Taken before ownership moves into the options, and usable only as long as that output lives.
    out = pulled.get();
    if (device)
        device(*out);
    options.audio = std::move(pulled);
    options.midi = std::make_unique<FakeMidi>();
    // Runs after the defaults are set, so it can change them. It must leave the audio output in
    // place, since out still points to it.
    if (more)
        more(options);
    player = std::make_unique<kivo::Pellora2Interface>(path, path, nullptr, std::move(options));
    clock->Settle();
}

// Shuts the player down while the clock and the folder still exist; members are destroyed only
// after this body.
AudioRig::~AudioRig()
{
    player->Shutdown();
}

// Asks for frames / rate seconds in buffers of that many frames: 480 frames make one buffer of
// 0.01 s. The samples are dropped.
bool AudioRig::Prime(unsigned frames)
{
    std::vector<float> silence;
    return out->Stream(*clock, static_cast<double>(frames) / rate, frames, silence);
}

bool AudioRig::PlayHeard(double seconds, std::vector<float>& left, double before)
{
    // The song is heard three 512-frame buffers after Play: 1536 / 48000 s = 32 ms. The time must
    // be read before Play is called.
    const int64_t start = clock->NowNs() + 1'000'000'000LL * 512 * 3 / rate;
    player->Play();
    const int64_t streamStart = clock->NowNs();
    std::vector<float> stereo;
    if (!out->Stream(*clock, seconds, 512, stereo))
        return false;
    // If the clock stood still during Play, before = 0 skips 1536 frames and before = 0.01 skips
    // 1056. A negative result is held at 0.
    left = Left(stereo, static_cast<size_t>(std::max<int64_t>(0, std::llround(((start - streamStart) * 1e-9 - before) * rate))));
    return true;
}

bool AudioRig::PlayHeardStereo(double seconds, std::vector<float>& stereo)
{
    const int64_t start = clock->NowNs() + 1'000'000'000LL * 512 * 3 / rate;
    player->Play();
    const int64_t streamStart = clock->NowNs();
    std::vector<float> all;
    if (!out->Stream(*clock, seconds, 512, all))
        return false;
    const size_t from = static_cast<size_t>(std::max<int64_t>(0, std::llround((start - streamStart) * 1e-9 * rate)));
    // Two samples make a frame, so 1536 frames are 3072 samples. The min keeps the start inside a
    // short recording, which then gives an empty result.
    stereo.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), 2 * from)), all.end());
    return true;
}

// Takes every second sample of the interleaved pairs. A start past the end gives an empty vector.
std::vector<float> Left(const std::vector<float>& stereo, size_t fromFrame)
{
    std::vector<float> left;
    for (size_t i = fromFrame; 2 * i < stereo.size(); ++i)
        left.push_back(stereo[2 * i]);
    return left;
}

double ZeroCrossingHz(const std::vector<float>& x)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) {
            // Places the rising crossing between two samples by a straight line: from -0.1 to 0.3
            // it lies a quarter of the way.
            const double at = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    // n crossings enclose n - 1 periods, so 441 of them span 440. Fewer than two give 0.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

std::vector<size_t> Onsets(const std::vector<float>& x)
{
    std::vector<size_t> onsets;
    // Starts as if a second of quiet had passed, so a click at frame 0 counts.
    size_t quiet = rate;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) > 0.01f) {
            // 48000 / 20 = 2400 frames, or 50 ms. The short dips of a tone through zero stay below
            // that and start no new onset.
            if (quiet >= rate / 20)
                onsets.push_back(i);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

float Peak(const std::vector<float>& x)
{
    float peak = 0;
    for (float v : x)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

// Polls 500 times with 10 ms waits, which keep the event loop running. The counter is static in
// Engine, so before must be read ahead of whatever starts the reading.
bool EffectsRead(uint64_t before, uint64_t files)
{
    for (int i = 0; i < 500; ++i) {
        if (kivo::player::Engine::EffectFilesDone() >= before + files)
            return true;
        QTest::qWait(10);
    }
    return false;
}

std::vector<std::string> Warnings(const EventLog& log)
{
    std::vector<std::string> texts;
    for (const EventLog::Entry& e : log.Entries())
        if (e.id == static_cast<int>(notify::PlayerEventKind::Warning))
            texts.push_back(e.text);
    return texts;
}

} // namespace audio_rig
