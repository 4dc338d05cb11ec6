/*
 * Plays generated stereo stems through the whole player into a simulated device, and reports CPU,
 * callback times, dropouts and memory. The show is written to a temporary folder first, then one
 * player and one output serve every case in turn: the output is cleared, recording starts,
 * playback runs for a fixed time and the figures are printed. Outside tools then do the same mix
 * for comparison. The click test comes last because it leaves the stems muted.
 */
#include "listening.h"

#include "beat_recorder.h"
#include "bench_common.h"
#include "idle.h"
#include "listening_output.h"
#include "machine_load.h"
#include "peer_tools.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/show_file.h"

#include "kivo_core/change_log_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <thread>

namespace bench {

using namespace kivo::player;
using kivo::Pellora2Interface;

namespace {

// Tempo scale and transposition of one run; 1.0 and 0 mean no stretching.
struct Case
{
    double tempo;
    int semitones;
};

// The stems, a show of one song with a cut and a vamp, and its change log.
struct ListeningShow
{
    // Writes everything the player will open, so that none of this work falls into a measured
    // span.
    explicit ListeningShow(const ListeningOptions& options)
    {
        ShowData show;
        show.name = "Bench";
        // Zero stems: only the tempo map, meter and length are wanted from LongSong, and the
        // stereo tracks are added below.
        SongData song = LongSong(0, dir.path().toStdString(), 0);
        for (int t = 0; t < options.stems; ++t) {
            const std::string name = "stereo" + std::to_string(t) + ".wav";
            files.push_back(dir.filePath(QString::fromStdString(name)).toStdString());
            WriteStereoStem(files.back(), options.stemSeconds, t);
            song.tracks.push_back({static_cast<uint16_t>(t + 1), name, false, 0, 100, 64, name});
        }
        show.songs = {song};
        ShowFile::Write(dir.filePath("show.json").toStdString(), show);
        CL::ChangeLogData log;
        log.version = cmn::KIVOVersion(1, 0);
        CL::SongLog one("1");
        // LongSong has 1920 ticks to a bar, so the cut runs from tick 7680 to 11520 and the vamp
        // from 15360 to 19200, both within the first seconds of playback.
        one.Add(CL::Cut(4 * 1920, 6 * 1920, 1, 0));
        one.Add(CL::Vamp(8 * 1920, 10 * 1920, 2, 2));
        // The key is the song number that LongSong sets.
        log.songs["1"] = one;
        CL::ChangeLogFile::Write(dir.filePath("bench-1.0.logdata").toStdString(), log);
    }
    std::string Path(const char* name) const { return dir.filePath(QLatin1String(name)).toStdString(); }

    // Deletes the folder with all stems when the show is destroyed, so the show has to outlive the
    // player reading from it.
    QTemporaryDir dir;
    std::vector<std::string> files;
};

void PrintCallbacks(const ListeningOutput& out)
{
    // Percentile at 1.0 is the maximum. The period printed is 512 frames at 48 kHz, about 10667
    // us.
    std::printf("  callback: p99 %.1f us, max %.1f us over %zu callbacks (period %.0f us, device thread %s); "
                "latest return %.0f us after its block's time; deadline misses: %ld\n",
                Percentile(out.callbackUs, 0.99), Percentile(out.callbackUs, 1.0), out.callbackUs.size(),
                1e6 * ListeningOutput::frames / ListeningOutput::rate,
                out.realTime ? "real-time" : "normal priority", out.worstEndUs, out.misses);
    std::printf("  buffers with a dropout: %ld (%ld in callbacks that began a period or more late); longest silent run: "
                "%ld frames (%.1f ms)\n",
                out.dropouts, out.lateDropouts, out.longestSilence, 1e3 * out.longestSilence / ListeningOutput::rate);
    std::printf("  device thread held up a period or more: %ld times, at worst %.1f ms; dropout buffers after it was "
                "held up longer than a hardware buffer of 1/2/3/4 periods covers (a real device runs dry there "
                "too): %ld/%ld/%ld/%ld\n",
                out.stalls, out.worstStallUs / 1e3, out.starvedDropouts[0], out.starvedDropouts[1],
                out.starvedDropouts[2], out.starvedDropouts[3]);
}

// The peers' CPU in % of a core for real time of the same case: ecasound
// paced to real time, plus the rubberband tool on its mix when stretched.
double PeerPercent(const ListeningShow& show, double seconds, const Case& c)
{
    // A negative result stands for a tool that could not be used. It is passed on as -1, and the
    // caller then prints no ratio.
    const double eca = EcasoundPacedCpuSeconds(show.files, seconds);
    if (eca < 0) {
        std::printf("  ecasound: not installed (Debian package ecasound), no cost reference\n");
        return -1;
    }
    double percent = 100.0 * eca / seconds;
    std::printf("  ecasound, the same stems mixed to its real-time null output: %.1f %% of one core\n", percent);
    if (c.tempo == 1.0 && c.semitones == 0)
        return percent;
    // Stretched offline; its CPU per second of output is its real-time cost.
    const double mixSeconds = std::min(seconds, 120.0);
    const std::string mix = show.Path("mix.wav"), stretched = show.Path("stretched.wav");
    // The tool is given a time ratio, the inverse of the tempo scale: 0.8 becomes 1.25.
    const double rb = EcasoundMixToFile(show.files, mixSeconds, mix)
        ? RubberbandCpuSeconds(mix, stretched, 1.0 / c.tempo, c.semitones)
        : -1;
    QFile::remove(QString::fromStdString(mix));
    QFile::remove(QString::fromStdString(stretched));
    if (rb < 0) {
        std::printf("  rubberband: not installed (Debian package rubberband-cli), no stretch reference\n");
        return -1;
    }
    // The stretched file is longer than the mix: 120 s at 0.8 make 150 s of output, so 15 s of CPU
    // would count as 10 %.
    const double rbPercent = 100.0 * rb / (mixSeconds / c.tempo);
    std::printf("  rubberband tool (R2) on the mix, %.0f s: %.1f %% of one core for real time; peers together "
                "%.1f %%\n",
                mixSeconds, rbPercent, percent + rbPercent);
    return percent + rbPercent;
}

// Runs one case from a stopped player and leaves it stopped again. Tempo and transposition are set
// before any counter is read, so the change itself is not measured.
void RunCase(Pellora2Interface& player, ListeningOutput& out, const ListeningShow& show, const Case& c,
             const ListeningOptions& options)
{
    player.SetTempoScale(c.tempo);
    player.SetTransposition(c.semitones);
    player.UpdateOnce();
    // Ends the run before the stems do: 600 s stems allow at most 479 s.
    const double seconds = std::min(options.seconds, options.stemSeconds * 0.8 - 1);
    // Clear may only run while recording is off, which holds here because each run switches it off
    // at its end.
    out.Clear();
    out.Record(true, true, false, seconds);
    // The results are dropped: the calls are there to leave behind worst figures from before this
    // case. CallbackRenders is a running count instead, so its value is kept and subtracted later.
    Engine::TakeRenderWorstWakeNs();
    Engine::TakeRenderWorstPassNs();
    const uint64_t callbackRenders = Engine::CallbackRenders();
    const auto threads0 = Threads();
    const double cpu0 = CpuSeconds();
    const auto t0 = Wall::now();
    player.Play();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // CPU and wall time are taken before the second look at the threads, which keeps the reading
    // of /proc out of the CPU figure.
    const double cpu = CpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Wall::now() - t0).count();
    const auto threads = Threads();
    // Recording ends before the player stops; otherwise the silence after Stop would count as a
    // dropout.
    out.Record(false, false, false);
    player.Stop();
    // More than four periods of 10.67 ms, which gives a callback still being measured time to
    // finish before its plain, unlocked figures are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double ours = 100.0 * cpu / wall;
    std::printf("tempo %.1f, %+d semitones: %d stereo stems, a cut and a vamp, %.0f s\n", c.tempo, c.semitones,
                options.stems, wall);
    std::printf("  CPU: %.1f %% of one core (device callback, engine, render and reader threads)\n", ours);
    PrintCallbacks(out);
    std::printf("  stem underruns so far (chunks not decoded in time, stretcher lanes short): %llu; ring underruns so "
                "far (callbacks the render thread had not filled): %llu\n",
                static_cast<unsigned long long>(Engine::StemUnderruns()),
                static_cast<unsigned long long>(Engine::RingUnderruns()));
    std::printf("  render thread: woke at worst %.2f ms after a callback asked it to; longest pass %.2f ms; "
                "callbacks that rendered for it, late: %llu\n",
                Engine::TakeRenderWorstWakeNs() / 1e6, Engine::TakeRenderWorstPassNs() / 1e6,
                static_cast<unsigned long long>(Engine::CallbackRenders() - callbackRenders));
    std::printf("  the player's threads (device callbacks: %.1f a second):\n",
                static_cast<double>(ListeningOutput::rate) / ListeningOutput::frames);
    PrintThreads(threads0, threads, wall);
    // The peers run only now, with the measurement over, so they take no CPU from the player while
    // it is timed.
    const double peers = PeerPercent(show, seconds, c);
    if (peers > 0)
        std::printf("  ratio to the peers: %.2fx\n", ours / peers);
}

// Bar/beat events against the output: the stems muted, the click alone; each
// onset found in the recording and timed by when its frame leaves the converter.
void RunJitter(Pellora2Interface& player, ListeningOutput& out, int stems, double seconds)
{
    // Track numbers start at 1. The tracks are not unmuted afterwards.
    for (int t = 0; t < stems; ++t)
        player.SetTrackIsMuted(static_cast<uint16_t>(t + 1), true);
    BeatRecorder recorder;
    recorder.Start();
    out.Clear();
    // With the stems muted silence is normal, so no dropouts are looked for, but the samples are
    // kept. The extra second of room covers the wait before Play.
    out.Record(true, false, true, seconds + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Drops events that came in before playback.
    recorder.Clear();
    player.Play();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    out.Record(false, false, false);
    recorder.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<Wall::time_point> onsets;
    // Starts high so that the first click counts at once. Later ones need 2400 quiet frames, 50
    // ms, before them, so that the swings within one click are not taken for new onsets.
    size_t quiet = 48000;
    for (size_t i = 0; 2 * i < out.left.size(); ++i) {
        if (std::fabs(out.left[2 * i]) > 0.01f) {
            // Leaves looks up the time of the frame's block, so the block has to be there.
            if (quiet >= 2400 && i / ListeningOutput::frames < out.blockTimes.size())
                onsets.push_back(out.Leaves(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    const std::vector<Wall::time_point> beatTimes = recorder.Times();
    std::vector<double> jitter;
    for (const auto& e : beatTimes) {
        // Distance to the nearest onset in ms, without its sign: early and late events look the
        // same. With no onsets at all it stays at 1e9.
        double best = 1e9;
        for (const auto& o : onsets)
            best = std::min(best, std::fabs(std::chrono::duration<double, std::milli>(o - e).count()));
        jitter.push_back(best);
    }
    std::printf("click alone: bar/beat events %zu, click onsets %zu; event against its onset: p50 %.3f ms, "
                "p99 %.3f ms, max %.3f ms\n",
                beatTimes.size(), onsets.size(), Percentile(jitter, 0.5), Percentile(jitter, 0.99),
                Percentile(jitter, 1.0));
}

} // namespace

// Sets up the show, the output and the player, runs the chosen cases under the chosen load and
// shuts the player down. The show is declared first and so destroyed last.
void BenchListening(const ListeningOptions& options)
{
    ListeningShow show(options);
    // Taken after the stems are written, so their cost is already in this figure and the later
    // peak can be set against it.
    const long rssBeforeKb = PeakRssKb();
    Engine::TakePeakDecodedSamples();
    auto output = std::make_unique<ListeningOutput>();
    // The player takes over the output; this pointer is good only as long as the player lives.
    ListeningOutput* out = output.get();
    PlayerOptions playerOptions;
    playerOptions.audio = std::move(output);
    auto player = std::make_unique<kivo::Pellora2Interface>(show.dir.path().toStdString(),
                                                           show.dir.path().toStdString(), nullptr,
                                                           std::move(playerOptions));
    // Measuring waits until the first stem audio has been decoded.
    while (Engine::DecodedSamples() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // The load starts once the player is up and lasts to the end of the function, the click test
    // included.
    MachineLoad load(options.load);
    std::printf("listening: %d stereo stems of %.0f s at 48 kHz, %u-frame callbacks; machine load: %d busy "
                "processes at normal priority on %u cores\n",
                options.stems, options.stemSeconds, ListeningOutput::frames, load.Count(),
                std::thread::hardware_concurrency());
    if (options.plain)
        RunCase(*player, *out, show, Case{1.0, 0}, options);
    if (options.stretched)
        RunCase(*player, *out, show, Case{0.8, 2}, options);
    // Printed before the click test, whose kept samples would add to the peak.
    std::printf("peak memory (max RSS of the process): %.0f MB (%.0f MB before the player opened the show); "
                "decoded audio held at most %.1f MB\n",
                PeakRssKb() / 1024.0, rssBeforeKb / 1024.0,
                Engine::TakePeakDecodedSamples() * sizeof(float) / 1048576.0);
    if (options.jitterSeconds > 0)
        RunJitter(*player, *out, options.stems, options.jitterSeconds);
    player->Shutdown();
}

} // namespace bench
