// Timing and cost of the player engine, run by hand:
//   bench_player_core [--scale 10] [--stems 16] [--cost-seconds 20] [--listen-seconds 60] [--stem-seconds 600]
//                     [--jitter-seconds 40] [--load N] [--song-changes 30]
//                     [--outputs-seconds 1200] [--outputs-ppm 100] [--timing 1] [--idle-seconds 0]
//                     [--idle-system 0]
//                     [--plain 1] [--stretched 1] [--help]
//   bench_player_core --onsets 1|2|3
//   bench_player_core --server-seconds 600 [--load N] [--stems 16]
// (the player takes tempo scales below 20)
// Timing: a 10-minute song with tempo changes, played at the tempo scale so
// that it takes 10/scale minutes; prints the drift of the reported position
// against the steady clock and the jitter of the bar/beat events.
// Cost: the CPU the player's threads use while 16 stems play, in % of a core.
// Listening: 16 stereo stems with a cut and a vamp, pulled at 48 kHz in
// 512-frame callbacks on the steady clock, at 1.0/0 and at tempo 0.8 and +2
// semitones, with N busy processes loading the machine (default: one per
// core; --load 0 for a quiet run); prints CPU, callback figures, buffers with
// a dropout and the longest silent run, each beside ecasound paced to real
// time (and the rubberband tool on its mix for the stretched case) and the
// ratio (--plain 0 or --stretched 0 leaves a case out); then the click alone
// against the output. A 10-minute run:
// --listen-seconds 600 (the stems are made long enough).
// Song changes: LoadSong while playing, under the same load, and the longest
// wait of another thread's queries meanwhile.
// At rest (--idle-seconds): the CPU and wake-ups of each thread while the
// player is stopped and the device pulls (--idle-system 1: the machine's
// audio system's default output, as the application plays to, instead of a
// steady 512-frame one). --timing 0 and --cost-seconds 0 leave those parts
// out.
// Two outputs: an output path on a second device whose crystal runs 100 ppm
// off the first's, both pulled on a virtual clock; prints the largest offset
// between the two outputs, from where a sound on each starts in the frames
// each device pulled.
// Onsets (--onsets 1, alone): stretched stems' onsets against the click per
// tempo and transposition, a drum stem's rise and pre-echo at 0.8/+2;
// --onsets 2 adds the stretcher options it was chosen from, with their CPU,
// --onsets 3 their tables.
// Sound server (--server-seconds, alone): the player through a private
// pulseaudio's null sink, recorded from its monitor, the machine loaded:
// the tone's silent runs, and lost beats and jumps of the click, also where
// ranges of transposition and tempo scale meet.
#include "two_outputs.h"

#include "beat_recorder.h"
#include "bench_common.h"
#include "bench_options.h"
#include "idle.h"
#include "listening.h"
#include "server_take.h"
#include "song_change.h"
#include "stem_onsets.h"

#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/show_file.h"
#include "kivo_player_core/song_timing.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <numeric>
#include <thread>
#include <vector>

using namespace kivo::player;
using namespace bench;

namespace {

const std::vector<Option> kOptions = {
    {"--scale", "10", "tempo scale of the timing song (below 20)"},
    {"--stems", "16", "stems of the cost, listening and song-change songs"},
    {"--cost-seconds", "20", "seconds of the CPU cost (0: none)"},
    {"--listen-seconds", "60", "seconds of each listening case (0: none)"},
    {"--stem-seconds", "600", "length of the listening stems (at least 1.3 x the listening)"},
    {"--jitter-seconds", "40", "seconds of the click against the output"},
    {"--load", "N", "busy processes loading the machine (default one per core; 0: quiet)"},
    {"--song-changes", "30", "song changes while playing (0: none)"},
    {"--outputs-seconds", "1200", "seconds of the two outputs (0: none)"},
    {"--outputs-ppm", "100", "how far the second output's crystal runs off the first's"},
    {"--timing", "1", "the timing song's drift and jitter (0: none)"},
    {"--idle-seconds", "0", "seconds at rest, per thread (0: none)"},
    {"--idle-system", "0", "1: at rest on the audio system's default output"},
    {"--plain", "1", "the listening case at 1.0/0 (0: none)"},
    {"--stretched", "1", "the listening case at 0.8/+2 (0: none)"},
    {"--server-seconds", "0", "alone: seconds through a private sound server, recorded (default load: twice the cores)"},
    {"--server-keep", "0", "1: the sound server's recording kept as server-take.raw"},
    {"--onsets", "0", "alone: stretched stems' onsets against the click (2: with the options, 3: their tables)"},
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const CommandLine line = CheckCommandLine(args, kOptions);
    if (line.help) {
        std::fputs(qPrintable(Usage(QStringLiteral("bench_player_core"), kOptions)), stdout);
        return 0;
    }
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "%s\nbench_player_core --help lists the options.\n", qPrintable(line.error));
        return 2;
    }
    const double scale = Arg(args, "--scale", 10.0);
    const int stems = static_cast<int>(Arg(args, "--stems", 16));
    const double costSeconds = Arg(args, "--cost-seconds", 20.0);

    // ---- stretched onsets
    if (const double onsets = Arg(args, "--onsets", 0.0); onsets > 0) {
        BenchStemOnsets(onsets > 1, onsets > 2);
        return 0;
    }

    // ---- through a sound server
    if (const double server = Arg(args, "--server-seconds", 0.0); server > 0) {
        ServerTakeOptions take;
        take.seconds = server;
        take.stems = stems;
        take.keep = Arg(args, "--server-keep", 0.0) > 0;
        take.load = static_cast<int>(Arg(args, "--load", 2 * std::thread::hardware_concurrency()));
        return BenchServerTake(take) ? 0 : 1;
    }

    // ---- two outputs
    const double outputsSeconds = Arg(args, "--outputs-seconds", 1200.0);
    if (outputsSeconds > 0)
        BenchTwoOutputs(outputsSeconds, Arg(args, "--outputs-ppm", 100.0));

    // ---- at rest
    const double idleSeconds = Arg(args, "--idle-seconds", 0.0);
    if (idleSeconds > 0)
        BenchIdle(idleSeconds, stems, Arg(args, "--idle-system", 0.0) > 0);

    // ---- timing
    if (Arg(args, "--timing", 1.0) > 0) {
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

        BeatRecorder recorder;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        recorder.Start();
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
        recorder.Stop();

        // Beat events against the times the tempo map gives; the beat at
        // tick 0 sounds when play starts, so event i is beat i. Events come
        // when their beat is heard: one output latency after the map's time,
        // which the median takes out.
        std::vector<double> signedLate;
        const auto& beats = timing.Beats(true);
        const std::vector<Wall::time_point> beatTimes = recorder.Times();
        for (size_t i = 0; i < beatTimes.size() && i < beats.size(); ++i) {
            const double expected = timing.SecondsAt(beats[i].tick);
            const double got = std::chrono::duration<double>(beatTimes[i] - start).count();
            signedLate.push_back((got - expected) * 1000.0);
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
    if (costSeconds > 0) {
        QTemporaryDir dir;
        ShowData show;
        show.name = "Bench";
        show.songs = {LongSong(stems, dir.path().toStdString(), costSeconds + 2)};
        ShowFile::Write(dir.filePath("show.json").toStdString(), show);
        PlayerOptions options;
        options.audio = std::make_unique<NullAudioOutput>(true, 48000, 480);
        kivo::Pellora2Interface player(dir.path().toStdString(), dir.path().toStdString(), nullptr, std::move(options));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto threads = Threads();
        const double cpu0 = CpuSeconds();
        const auto t0 = Wall::now();
        player.Play();
        std::this_thread::sleep_for(std::chrono::duration<double>(costSeconds));
        const double cpu = CpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(Wall::now() - t0).count();
        const auto threadsAfter = Threads();
        player.Stop();
        std::printf("cost: %d stems at 48 kHz stereo, engine and render threads together: %.2f %% of one core "
                    "(%.2f s CPU in %.1f s)\n",
                    stems, 100.0 * cpu / wall, cpu, wall);
        PrintThreads(threads, threadsAfter, wall);
    }

    // ---- listening and song changes, under load
    const int load = static_cast<int>(Arg(args, "--load", std::thread::hardware_concurrency()));
    ListeningOptions listening;
    listening.stems = stems;
    listening.seconds = Arg(args, "--listen-seconds", 60.0);
    listening.stemSeconds = Arg(args, "--stem-seconds", std::max(600.0, listening.seconds * 1.3 + 30));
    listening.jitterSeconds = Arg(args, "--jitter-seconds", 40.0);
    listening.load = load;
    listening.plain = Arg(args, "--plain", 1.0) > 0;
    listening.stretched = Arg(args, "--stretched", 1.0) > 0;
    if (listening.seconds > 0)
        BenchListening(listening);
    const int changes = static_cast<int>(Arg(args, "--song-changes", 30));
    if (changes > 0)
        BenchSongChanges(changes, stems, load);
    return 0;
}
