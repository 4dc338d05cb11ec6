/*
 * Plays the same moments on a main output and on a second output path, and measures how far apart
 * they come out when the second device's clock runs off by a given ppm. It writes a temporary show
 * with two short blips on every bar after the first, then steps a virtual clock from one device's
 * due time to the next and pulls a buffer there. Onsets turns each device's buffers into start
 * times, which are compared pair by pair. The show files must exist before the player is made, and
 * the path is added before the song is loaded.
 */
#include "two_outputs.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/show_file.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/output_path.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace kivo::player;

namespace {

constexpr unsigned rate = 48000;
constexpr unsigned frames = 512;

// A device the bench pulls on the virtual clock, each pull once the engine
// has its frames ready, so that the run does not depend on the machine's speed.
class PulledDevice : public AudioOutput
{
public:
    bool Start(const std::string&, RenderFunction render) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        render_ = std::move(render);
        return true;
    }
    void Stop() override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        render_ = nullptr;
    }
    std::string Name() const override { return "bench pulled"; }
    void SetFilledProbe(std::function<bool()> filled) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        filled_ = std::move(filled);
    }
    // Returns false and leaves the buffer alone if nothing is started. Otherwise it waits up to
    // one second of real time for the frames, then renders whether they are ready or not.
    bool Pull(float* out, unsigned count)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!render_)
            return false;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (filled_ && !filled_() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        render_(out, count, rate, -1.0);
        return true;
    }

private:
    std::mutex mutex_;
    RenderFunction render_;
    std::function<bool()> filled_;
};

// The path's output: the one device the bench holds for it.
class Forward : public AudioOutput
{
public:
    explicit Forward(PulledDevice& device)
        : device_(device)
    {
    }
    bool Start(const std::string& uid, RenderFunction render) override { return device_.Start(uid, std::move(render)); }
    void Stop() override { device_.Stop(); }
    std::string Name() const override { return device_.Name(); }
    void SetFilledProbe(std::function<bool()> filled) override { device_.SetFilledProbe(std::move(filled)); }

private:
    PulledDevice& device_;
};

// Where each sound starts on a device, on the clock: from the frames it has
// pulled and when it pulled them, by its own crystal within a buffer.
struct Onsets
{
    double speed = 1.0;
    // Starts at a full second of silence, so the very first sound counts as an onset.
    size_t quiet = rate;
    std::vector<double> seconds;

    void Take(const std::vector<float>& block, int64_t pulledNs)
    {
        for (unsigned i = 0; i < frames; ++i) {
            // Only the left channel is looked at. A new onset needs 50 ms of quiet before it, so
            // the zero crossings inside a 20 ms blip do not count as further sounds.
            if (std::fabs(block[2 * i]) > 0.01f) {
                if (quiet >= rate / 20)
                    seconds.push_back(pulledNs * 1e-9 + i / (rate * speed));
                quiet = 0;
            } else {
                ++quiet;
            }
        }
    }
};

void WriteBlip(const std::string& path, double hz)
{
    AudioClip clip;
    clip.sampleRate = rate;
    clip.samples.resize(rate / 50);
    // In the files, both the 500 and the 900 Hz tone pass the 0.01 threshold at sample 1 (0.033
    // and 0.059), so the different pitches add no offset of their own.
    for (size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = static_cast<float>(0.5 * std::sin(6.283185307179586 * hz * i / rate));
    WavFile::Write(path, clip);
}

} // namespace

void BenchTwoOutputs(double seconds, double ppm)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // A bar lasts 2 s. For 60 s this gives 31 bars and blips on bars 1 to 30, counted from 0,
    // which is why bars - 1 sounds are expected.
    const uint32_t bars = static_cast<uint32_t>(seconds / 2.0) + 1; // 120 BPM
    SongData song;
    song.number = "1";
    song.name = "Two outputs";
    song.length = bars * 1920;
    song.audioEndTick = song.length;
    song.tempoMap = {{0, 120.0}};
    song.meterMap = {{0, 4, 4}};
    song.keyMap = {{0, 0, 0}};
    ShowData show;
    show.name = "Bench";
    show.songs = {song};
    // The same moment on both outputs, on every bar.
    SoundEffectData onMain{"Main", "main.wav", 1.0, 0.0, 0, 0, false, ""};
    // The last field names the output path; it has to match the "fx" of the path added to the
    // player below.
    SoundEffectData onPath{"Path", "path.wav", 1.0, 0.0, 0, 0, false, "fx"};
    show.soundEffects = {onMain, onPath};
    WriteBlip(folder + "/main.wav", 500.0);
    WriteBlip(folder + "/path.wav", 900.0);
    ShowFile::Write(folder + "/show.json", show);
    CL::ChangeLogData log;
    log.version = cmn::KIVOVersion(1, 0);
    CL::SongLog one("1");
    for (uint32_t bar = 1; bar < bars; ++bar) {
        one.Add(CL::Sfx(bar * 1920, 2 * bar, CL::SfxProperties("Main")));
        one.Add(CL::Sfx(bar * 1920, 2 * bar + 1, CL::SfxProperties("Path")));
    }
    log.songs["1"] = one;
    CL::ChangeLogFile::Write(folder + "/bench-1.0.logdata", log);

    auto clock = std::make_shared<VirtualClock>();
    // Declared before the player, so it is destroyed after it and the Forward objects never refer
    // to a dead device.
    PulledDevice second;
    auto mainOutput = std::make_unique<PulledDevice>();
    // The plain pointer is taken before ownership moves into the options, as the loop still has to
    // pull this device.
    PulledDevice* main = mainOutput.get();
    PlayerOptions options;
    options.clock = clock;
    options.audio = std::move(mainOutput);
    options.pathOutputs = [&second] { return std::make_unique<Forward>(second); };
    // Read before the player exists, so that the wait below counts only the two effect files of
    // this show.
    const uint64_t read = Engine::EffectFilesDone();
    kivo::Pellora2Interface player(folder, folder, nullptr, std::move(options));
    clock->Settle();
    player.SetClickVolume(0);
    player.onAddOutputhPath(CL::OutputPath("fx", "Effects", "Second", "Second"));
    player.LoadSong("1");
    // Waits up to about 5 s of real time, then goes on even if the files are not done.
    for (int i = 0; i < 500 && Engine::EffectFilesDone() < read + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Each device pulls its next buffer when its own crystal says it is due.
    PulledDevice* devices[2] = {main, &second};
    Onsets onsets[2];
    onsets[1].speed = 1.0 + ppm * 1e-6;
    double due[2] = {static_cast<double>(clock->NowNs()), static_cast<double>(clock->NowNs())};
    // Four buffers, about 43 ms on the virtual clock.
    const int64_t playAt = clock->NowNs() + 4LL * frames * 1'000'000'000LL / rate; // the devices run a moment first
    const double end = due[0] + (seconds + 1.0) * 1e9;
    std::vector<float> block(2 * frames);
    bool played = false;
    bool ok = true;
    const auto wall0 = std::chrono::steady_clock::now();
    while (std::min(due[0], due[1]) < end) {
        // The device due first is pulled first, so the virtual clock only moves forward; on a tie
        // the main one goes first.
        const int d = due[0] <= due[1] ? 0 : 1;
        const int64_t at = std::llround(due[d]);
        if (at > clock->NowNs())
            ok = clock->Advance(at - clock->NowNs(), at - clock->NowNs()) && ok;
        if (!played && clock->NowNs() >= playAt) {
            player.Play();
            played = true;
        }
        std::fill(block.begin(), block.end(), 0.0f);
        // Pull stands before ok so that it still runs after an earlier failure; the cleared block
        // then counts as silence.
        ok = devices[d]->Pull(block.data(), frames) && ok;
        onsets[d].Take(block, clock->NowNs());
        // Kept as a double so that fractions of a nanosecond add up: a buffer takes 10,666,666.67
        // ns at speed 1 and about 10,665,600 ns at +100 ppm.
        due[d] += 1e9 * frames / (rate * onsets[d].speed);
    }
    player.Shutdown();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();

    // Sounds are paired by their order, so the result holds only if both devices found the same
    // ones; the counts are printed for that reason.
    const size_t pairs = std::min(onsets[0].seconds.size(), onsets[1].seconds.size());
    double worst = 0;
    for (size_t i = 0; i < pairs; ++i)
        worst = std::max(worst, std::fabs(onsets[1].seconds[i] - onsets[0].seconds[i]) * rate);
    std::printf("two outputs: %.0f s of audio, the second device's crystal %+.0f ppm off, %u-frame buffers: "
                "largest offset between the outputs %.1f frames (%.2f ms) over %zu sounds on each (%zu and %zu "
                "found, %u expected)%s; %.1f s to run\n",
                seconds, ppm, frames, worst, worst * 1e3 / rate, pairs, onsets[0].seconds.size(),
                onsets[1].seconds.size(), bars - 1, ok ? "" : ", some pulls were late", wall);
}
