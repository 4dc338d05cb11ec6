// Timing and cost of the player engine, run by hand:
//   bench_player_core [--scale 10] [--stems 16] [--cost-seconds 20] [--listen-seconds 60] [--stem-seconds 600]
//                     [--jitter-seconds 40] [--outputs-seconds 1200] [--outputs-ppm 100]
// (the player takes tempo scales below 20)
// Timing: a 10-minute song with tempo changes, played at the tempo scale so
// that it takes 10/scale minutes; prints the drift of the reported position
// against the steady clock and the jitter of the bar/beat events.
// Cost: the CPU the player's threads use while 16 stems play, in % of a core.
// Listening (--listen-seconds 60 --stem-seconds 600): 16 stereo stems, a cut
// and a vamp, tempo 0.8 and +2 semitones, pulled at 48 kHz in 512-frame
// callbacks on the steady clock; prints CPU, callback p99/max, deadline
// misses, buffers with a dropout, bar/beat event jitter against the sample
// where the click leaves the output, the latency and the peak memory
// (default: 16 ten-minute stems, generated into a temporary folder). When
// ecasound is installed, the same stems mixed by it to its null output give
// a cost reference.
// Two outputs: an output path on a second device whose crystal runs 100 ppm
// off the first's, both pulled on a virtual clock; prints the largest offset
// between the two outputs, from where a sound on each starts in the frames
// each device pulled.
#include "two_outputs.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/show_file.h"
#include "kivo_player_core/song_timing.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/change_log_file.h"
#include "kivo_core/event_kinds.h"
#include "kivo_core/event_observer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <mutex>
#include <thread>
#include <vector>

using namespace kivo::player;
using Wall = std::chrono::steady_clock;

namespace {

double Arg(const QStringList& args, const char* name, double fallback)
{
    const int i = args.indexOf(QLatin1String(name));
    return i > 0 && i + 1 < args.size() ? args[i + 1].toDouble() : fallback;
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

SongData LongSong(int stems, const std::string& folder, double stemSeconds)
{
    SongData s;
    s.number = "1";
    s.name = "Long";
    // 10 minutes: 2.5 minutes each at 120, 90, 140 and 100 BPM.
    s.tempoMap = {{0, 120.0}};
    const double bpms[] = {120.0, 90.0, 140.0, 100.0};
    uint32_t tick = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t bars = static_cast<uint32_t>(std::floor(150.0 * bpms[i] / 60.0 / 4.0));
        if (i > 0)
            s.tempoMap.push_back({tick, bpms[i]});
        tick += bars * 1920;
    }
    s.length = tick;
    s.audioEndTick = tick;
    s.meterMap = {{0, 4, 4}};
    for (int t = 0; t < stems; ++t) {
        AudioClip clip;
        clip.sampleRate = 48000;
        clip.samples.resize(static_cast<size_t>(stemSeconds * clip.sampleRate));
        for (size_t i = 0; i < clip.samples.size(); ++i)
            clip.samples[i] = 0.05f * static_cast<float>(std::sin(i * (0.01 + t * 0.003)));
        const std::string name = "stem" + std::to_string(t) + ".wav";
        WavFile::Write(folder + "/" + name, clip);
        s.tracks.push_back({static_cast<uint16_t>(t + 1), name, false, 0, 100, 64, name});
    }
    return s;
}

// A 16-bit stereo WAV written a second at a time, so that making ten-minute
// stems does not add to the bench's own peak memory.
void WriteStereoStem(const std::string& path, double seconds, int index)
{
    const uint32_t frames = static_cast<uint32_t>(seconds * 48000);
    const uint32_t bytes = frames * 4;
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    std::vector<int16_t> block(2 * 48000);
    for (uint32_t at = 0; at < frames; at += 48000) {
        const uint32_t n = std::min<uint32_t>(48000, frames - at);
        for (uint32_t i = 0; i < n; ++i)
            block[2 * i] = block[2 * i + 1] =
                static_cast<int16_t>(32767 * 0.03 * std::sin((at + i) * (0.01 + index * 0.003)));
        f.write(reinterpret_cast<const char*>(block.data()), n * 4);
    }
}

// CPU seconds of ecasound mixing the files to its null output for seconds
// of audio, or a negative value when it is not installed or fails.
double EcasoundCpuSeconds(const std::vector<std::string>& files, double seconds)
{
    if (access("/usr/bin/ecasound", X_OK) != 0)
        return -1;
    std::vector<std::string> args{"ecasound", "-q"};
    std::string chains;
    for (size_t i = 0; i < files.size(); ++i) {
        args.push_back("-a:" + std::to_string(i + 1));
        args.push_back("-i:" + files[i]);
        chains += (i ? "," : "") + std::to_string(i + 1);
    }
    args.push_back("-a:" + chains);
    args.push_back("-o:null");
    args.push_back("-t:" + std::to_string(static_cast<int>(seconds)));
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execv("/usr/bin/ecasound", argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A device on the steady clock that keeps what it played and how long each
// callback took. Its converter takes block k at start + k periods and plays
// it over the period after (one buffer of latency), so a callback meets its
// deadline when it returns within a period of its block's time. Its thread
// runs at real-time priority where permitted, as a device's does.
class ListeningOutput : public AudioOutput
{
public:
    bool Start(const std::string&, RenderFunction render) override
    {
        running_ = true;
        thread_ = std::thread([this, render] {
            sched_param param{};
            param.sched_priority = 70;
            realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
            std::vector<float> buffer(frames * 2);
            const auto start = Wall::now();
            const auto period = std::chrono::nanoseconds(1'000'000'000LL * frames / rate);
            for (int64_t k = 0; running_; ++k) {
                const auto due = start + std::chrono::nanoseconds(k * frames * 1'000'000'000LL / rate);
                std::this_thread::sleep_until(due);
                const auto t0 = Wall::now();
                render(buffer.data(), frames, rate, -1.0);
                const auto t1 = Wall::now();
                if (recording_) {
                    callbackUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                    blockTimes.push_back(due);
                    misses += t1 > due + period;
                    worstEndUs = std::max(worstEndUs, std::chrono::duration<double, std::micro>(t1 - due).count());
                    // A dropout: a run of exact zeros inside a buffer while the stems sound.
                    int zeros = 0, longest = 0;
                    for (unsigned i = 0; i < frames; ++i) {
                        zeros = buffer[2 * i] == 0.0f ? zeros + 1 : 0;
                        longest = std::max(longest, zeros);
                    }
                    // Counted from the first sound on: the start waits one latency.
                    sounded_ = sounded_ || (expectSound_ && longest < static_cast<int>(frames));
                    dropouts += expectSound_ && sounded_ && longest >= 32;
                    if (keep_)
                        left.insert(left.end(), buffer.begin(), buffer.end());
                }
            }
        });
        return true;
    }
    void Stop() override
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    std::string Name() const override { return "listening"; }
    unsigned LatencyFrames() const override { return frames; }
    // Vectors grow before recording, not in the device thread.
    void Record(bool on, bool sound, bool keep, double seconds = 0)
    {
        if (on) {
            const size_t blocks = static_cast<size_t>(seconds * rate / frames) + 16;
            callbackUs.reserve(blocks);
            blockTimes.reserve(blocks);
            if (keep)
                left.reserve(blocks * frames * 2);
        }
        expectSound_ = sound;
        sounded_ = false;
        keep_ = keep;
        recording_ = on;
    }
    // When frame i of the recording leaves the converter.
    Wall::time_point Leaves(size_t i) const
    {
        return blockTimes[i / frames]
            + std::chrono::nanoseconds((frames + i % frames) * 1'000'000'000LL / rate);
    }

    static constexpr unsigned rate = 48000;
    static constexpr unsigned frames = 512;
    std::vector<double> callbackUs;
    std::vector<Wall::time_point> blockTimes;
    std::vector<float> left; // interleaved, while kept
    long dropouts = 0;
    long misses = 0;
    double worstEndUs = 0; // latest return after a block's time
    std::atomic<bool> realTime{false};

private:
    std::atomic<bool> running_{false}, recording_{false}, expectSound_{false}, keep_{false}, sounded_{false};
    std::thread thread_;
};

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(std::min<double>(v.size() - 1, std::floor(p * (v.size() - 1))))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const double scale = Arg(args, "--scale", 10.0);
    const int stems = static_cast<int>(Arg(args, "--stems", 16));
    const double costSeconds = Arg(args, "--cost-seconds", 20.0);

    // ---- two outputs
    const double outputsSeconds = Arg(args, "--outputs-seconds", 1200.0);
    if (outputsSeconds > 0)
        BenchTwoOutputs(outputsSeconds, Arg(args, "--outputs-ppm", 100.0));

    // ---- timing
    {
        QTemporaryDir dir;
        ShowData show;
        show.name = "Bench";
        show.songs = {LongSong(0, dir.path().toStdString(), 0)};
        ShowFile::Write(dir.filePath("show.json").toStdString(), show);
        PlayerOptions options;
        options.audio = std::make_unique<NullAudioOutput>(true);
        kivo::Pellora2Interface player(dir.path().toStdString(), dir.path().toStdString(), nullptr, std::move(options));
        player.SetTempoScale(scale);
        const SongTiming timing(show.songs[0], scale, {}, {});

        std::mutex mutex;
        std::vector<Wall::time_point> beatTimes;
        notify::EventObserver observer;
        observer.SetCallbackFunc(
            [&](int, int, const char*, void*) {
                std::lock_guard<std::mutex> guard(mutex);
                beatTimes.push_back(Wall::now());
            },
            nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        observer.RegisterBarBeat(10);
        const auto start = Wall::now();
        player.Play();
        const double songSeconds = timing.SecondsAt(show.songs[0].length);
        std::printf("timing: %.0f-minute song at tempo scale %.1f takes %.1f s\n",
                    timing.AudioSecondsAt(show.songs[0].length) / 60.0, scale, songSeconds);
        std::vector<double> drift;
        while (player.GetIsPlaying()) {
            const auto now = Wall::now();
            const uint32_t tick = player.GetTickIndex();
            const double wall = std::chrono::duration<double>(now - start).count();
            if (wall + 0.1 > songSeconds)
                break;
            // Position error in milliseconds of song time at this tempo, once
            // the start is heard.
            if (wall > 0.2)
                drift.push_back((timing.SecondsAt(tick) - wall) * 1000.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        player.Stop();
        observer.UnregisterAll();

        // Beat events against the times the tempo map gives; the beat at
        // tick 0 sounds when play starts, so event i is beat i. Events come
        // when their beat is heard: one output latency after the map's time,
        // which the median takes out.
        std::vector<double> signedLate;
        const auto& beats = timing.Beats(true);
        {
            std::lock_guard<std::mutex> guard(mutex);
            for (size_t i = 0; i < beatTimes.size() && i < beats.size(); ++i) {
                const double expected = timing.SecondsAt(beats[i].tick);
                const double got = std::chrono::duration<double>(beatTimes[i] - start).count();
                signedLate.push_back((got - expected) * 1000.0);
            }
        }
        const double latency = Percentile(signedLate, 0.5);
        std::vector<double> jitter;
        for (double late : signedLate)
            jitter.push_back(std::fabs(late - latency));
        // Drift of the beats: how much later they come at the end than at the start.
        const size_t tenth = std::max<size_t>(1, signedLate.size() / 10);
        double early = 0, late = 0;
        if (signedLate.size() >= 2 * tenth) {
            early = std::accumulate(signedLate.begin(), signedLate.begin() + tenth, 0.0) / tenth;
            late = std::accumulate(signedLate.end() - tenth, signedLate.end(), 0.0) / tenth;
        }
        std::printf("beat drift from the first to the last tenth of the song: %.3f ms\n", late - early);
        const double mean = drift.empty() ? 0.0 : std::accumulate(drift.begin(), drift.end(), 0.0) / drift.size();
        double maxDrift = 0;
        for (double d : drift)
            maxDrift = std::max(maxDrift, std::fabs(d - mean));
        std::printf("reported position behind the steady clock: mean %.3f ms (the output latency), spread max |%.3f| ms "
                    "over %zu samples (one tick is %.3f ms at 120 BPM, scale %.1f)\n",
                    -mean, maxDrift, drift.size(), 60000.0 / (120 * 480) / scale, scale);
        std::printf("bar/beat events %.3f ms after the map's time (median); jitter over %zu events: p50 %.3f ms, "
                    "p99 %.3f ms, max %.3f ms\n",
                    latency, jitter.size(), Percentile(jitter, 0.5), Percentile(jitter, 0.99),
                    Percentile(jitter, 1.0));
    }

    // ---- cost
    {
        QTemporaryDir dir;
        ShowData show;
        show.name = "Bench";
        show.songs = {LongSong(stems, dir.path().toStdString(), costSeconds + 2)};
        ShowFile::Write(dir.filePath("show.json").toStdString(), show);
        PlayerOptions options;
        options.audio = std::make_unique<NullAudioOutput>(true, 48000, 480);
        kivo::Pellora2Interface player(dir.path().toStdString(), dir.path().toStdString(), nullptr, std::move(options));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double cpu0 = CpuSeconds();
        const auto t0 = Wall::now();
        player.Play();
        std::this_thread::sleep_for(std::chrono::duration<double>(costSeconds));
        const double cpu = CpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Wall::now() - t0).count();
        player.Stop();
        std::printf("cost: %d stems at 48 kHz stereo, engine and render threads together: %.2f %% of one core "
                    "(%.2f s CPU in %.1f s)\n",
                    stems, 100.0 * cpu / wall, cpu, wall);
    }

    // ---- listening
    const double listenSeconds = Arg(args, "--listen-seconds", 60.0);
    const double stemSeconds = Arg(args, "--stem-seconds", 600.0);
    if (listenSeconds > 0) {
        QTemporaryDir dir;
        ShowData show;
        show.name = "Bench";
        SongData song = LongSong(0, dir.path().toStdString(), 0);
        std::vector<std::string> files;
        for (int t = 0; t < stems; ++t) {
            const std::string name = "stereo" + std::to_string(t) + ".wav";
            files.push_back(dir.filePath(QString::fromStdString(name)).toStdString());
            WriteStereoStem(files.back(), stemSeconds, t);
            song.tracks.push_back({static_cast<uint16_t>(t + 1), name, false, 0, 100, 64, name});
        }
        const long rssBeforeKb = PeakRssKb();
        kivo::player::Engine::TakePeakDecodedSamples();
        show.songs = {song};
        ShowFile::Write(dir.filePath("show.json").toStdString(), show);
        CL::ChangeLogData log;
        log.version = cmn::KIVOVersion(1, 0);
        CL::SongLog one("1");
        one.Add(CL::Cut(4 * 1920, 6 * 1920, 1, 0));
        one.Add(CL::Vamp(8 * 1920, 10 * 1920, 2, 2));
        log.songs["1"] = one;
        CL::ChangeLogFile::Write(dir.filePath("bench-1.0.logdata").toStdString(), log);

        auto output = std::make_unique<ListeningOutput>();
        ListeningOutput* out = output.get();
        PlayerOptions options;
        options.audio = std::move(output);
        auto player = std::make_unique<kivo::Pellora2Interface>(dir.path().toStdString(), dir.path().toStdString(),
                                                               nullptr, std::move(options));
        while (kivo::player::Engine::DecodedSamples() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        player->SetTempoScale(0.8);
        player->SetTransposition(2);
        player->UpdateOnce();

        // Cost, with the stems sounding.
        const double soundSeconds = std::min(listenSeconds, stemSeconds * 0.8 - 1);
        out->Record(true, true, false, soundSeconds);
        const double cpu0 = CpuSeconds();
        const auto t0 = Wall::now();
        player->Play();
        std::this_thread::sleep_for(std::chrono::duration<double>(soundSeconds));
        const double cpu = CpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Wall::now() - t0).count();
        out->Record(false, false, false);
        player->Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::printf("listening: %d stereo stems of %.0f s, a cut and a vamp, tempo 0.8 and +2, 48 kHz, %u frames\n",
                    stems, stemSeconds, ListeningOutput::frames);
        std::printf("  CPU: %.1f %% of one core over %.1f s\n", 100.0 * cpu / wall, wall);
        std::printf("  callback: p99 %.1f us, max %.1f us over %zu callbacks (period %.0f us, device thread %s); "
                    "latest return %.0f us after its block's time; deadline misses: %ld; buffers with a dropout: %ld\n",
                    Percentile(out->callbackUs, 0.99), Percentile(out->callbackUs, 1.0), out->callbackUs.size(),
                    1e6 * ListeningOutput::frames / ListeningOutput::rate,
                    out->realTime ? "real-time" : "normal priority", out->worstEndUs, out->misses, out->dropouts);
        std::printf("  peak memory (max RSS of the process): %.0f MB (%.0f MB before the player opened the show); "
                    "decoded audio held at most %.1f MB\n",
                    PeakRssKb() / 1024.0, rssBeforeKb / 1024.0,
                    kivo::player::Engine::TakePeakDecodedSamples() * sizeof(float) / 1048576.0);
        std::printf("  stem chunks needed before they were decoded: %llu\n",
                    static_cast<unsigned long long>(kivo::player::Engine::StemUnderruns()));
        std::printf("  latency: %u frames queued ahead plus the buffer playing, %.1f ms, plus the device's own "
                    "buffer, %.1f ms in all\n",
                    3 * ListeningOutput::frames, 3e3 * ListeningOutput::frames / ListeningOutput::rate,
                    4e3 * ListeningOutput::frames / ListeningOutput::rate);

        // Event jitter against the output: the stems muted, the click alone;
        // each onset found in the recording and timed by when its frame
        // leaves the converter.
        for (int t = 0; t < stems; ++t)
            player->SetTrackIsMuted(static_cast<uint16_t>(t + 1), true);
        std::mutex mutex;
        std::vector<Wall::time_point> beatTimes;
        notify::EventObserver observer;
        observer.SetCallbackFunc(
            [&](int, int, const char*, void*) {
                std::lock_guard<std::mutex> guard(mutex);
                beatTimes.push_back(Wall::now());
            },
            nullptr);
        observer.RegisterBarBeat(10);
        const double jitterSeconds = Arg(args, "--jitter-seconds", 40.0);
        out->callbackUs.clear();
        out->blockTimes.clear();
        out->Record(true, false, true, jitterSeconds + 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        {
            std::lock_guard<std::mutex> guard(mutex);
            beatTimes.clear();
        }
        player->Play();
        std::this_thread::sleep_for(std::chrono::duration<double>(jitterSeconds));
        out->Record(false, false, false);
        observer.UnregisterAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<Wall::time_point> onsets;
        size_t quiet = 48000;
        for (size_t i = 0; 2 * i < out->left.size(); ++i) {
            if (std::fabs(out->left[2 * i]) > 0.01f) {
                if (quiet >= 2400 && i / ListeningOutput::frames < out->blockTimes.size())
                    onsets.push_back(out->Leaves(i));
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        std::vector<double> jitter;
        {
            std::lock_guard<std::mutex> guard(mutex);
            for (const auto& e : beatTimes) {
                double best = 1e9;
                for (const auto& o : onsets)
                    best = std::min(best, std::fabs(std::chrono::duration<double, std::milli>(o - e).count()));
                jitter.push_back(best);
            }
            std::printf("  bar/beat events %zu, click onsets %zu; event against its onset: p50 %.3f ms, p99 %.3f ms, "
                        "max %.3f ms\n",
                        beatTimes.size(), onsets.size(), Percentile(jitter, 0.5), Percentile(jitter, 0.99),
                        Percentile(jitter, 1.0));
        }
        player->Shutdown();

        // The same stems mixed by ecasound, as a cost reference.
        const double ecaSeconds = std::min(listenSeconds, stemSeconds);
        const double eca = EcasoundCpuSeconds(files, ecaSeconds);
        if (eca >= 0)
            std::printf("ecasound, the same %d stems mixed to its null output: %.1f %% of one core for real time "
                        "(%.2f s CPU for %.0f s of audio)\n",
                        stems, 100.0 * eca / ecaSeconds, eca, ecaSeconds);
        else
            std::printf("ecasound: not installed (Debian package ecasound), no cost reference\n");
    }
    return 0;
}
