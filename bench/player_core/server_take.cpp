/*
 * Starts a private pulseaudio in a temporary folder, writes a generated show beside it, plays that
 * show through the server and records the sink's monitor with parec. The recording is then
 * measured: the right channel for gaps in a steady tone, the left for clicks that are missing or
 * off the tempo map. The order matters: the server's socket must exist and the environment must
 * point to it before the player is built, and the recorder must run before play starts. Player and
 * recorder end before the server does, and the recording is read before the temporary folder goes.
 */
#include "server_take.h"

#include "bench_common.h"
#include "machine_load.h"

#include "kivo_player_core/engine.h"
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/show_file.h"
#include "kivo_player_core/song_timing.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/change_log_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using namespace kivo::player;

namespace {

constexpr unsigned rate = 48000;
// In ticks: four beats of 480, which last 2 s at 120 BPM.
constexpr uint32_t bar = 1920;
constexpr uint32_t rangeBars = 10; // +2 for 10 bars, then 90 % for 10

// A child process with its output to a file (or /dev/null), in the
// environment given on top of the bench's; gone with the bench.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out, const std::vector<std::string>& env)
{
    // Returns the child's pid, or -1 when fork fails, which End ignores. It does not wait for the
    // program to start, so callers have to allow for that themselves.
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // putenv keeps the pointer it is given instead of copying the text, hence the strdup.
    for (const std::string& e : env)
        putenv(strdup(e.c_str()));
    const int fd = open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Asks with SIGTERM first and polls for about 2 s (100 times 20 ms) before it kills. Either way
// the child is reaped.
void End(pid_t pid)
{
    // With -1 kill would signal every process it may, and with 0 the bench's own group.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool Installed(const char* program)
{
    const std::string path = std::string("/usr/bin/") + program;
    return access(path.c_str(), X_OK) == 0;
}

// A boundary of the ranges: every 10 bars.
bool AtBoundary(uint32_t tick)
{
    // Ticks 19200, 38400 and so on. Tick 0 is left out, as no range ends there.
    return tick > 0 && tick % (rangeBars * bar) == 0;
}

struct Figures
{
    long silentRuns = 0;      // runs of 3 or more exact zeros of the tone while it plays
    long longestSilence = 0;  // frames
    long lost = 0;            // beats with no click within 60 ms of where the grid has it
    long jumps = 0;           // clicks shifted by more than 1 ms against the click before
    double worstJumpMs = 0;
    double worstBoundaryMs = 0; // the interval before a range boundary against the tempo map's
    double spreadMs = 0;        // the largest offset of a click from the grid set by the first
    size_t beats = 0;
};

// Takes interleaved stereo, so frame i has its click sample at 2 * i and its tone sample at 2 * i
// + 1. Times are relative to the first click, which takes the output latency and the recorder's
// lead-in out of the figures.
Figures Analyse(const std::vector<float>& take, const SongTiming& timing)
{
    Figures f;
    const size_t frames = take.size() / 2;
    // The tone on the right, from its first sound to its last.
    size_t first = 0, last = frames;
    // Trimming both ends keeps the silence before play and after stop from counting as a dropout.
    // An entirely silent channel leaves first equal to last, and the loop below does not run.
    while (first < frames && take[2 * first + 1] == 0.0f)
        ++first;
    while (last > first && take[2 * (last - 1) + 1] == 0.0f)
        --last;
    long run = 0;
    for (size_t i = first; i < last; ++i) {
        if (take[2 * i + 1] == 0.0f) {
            ++run;
        } else {
            // One or two exact zeros can belong to the tone itself, so they make no silent run,
            // though they still enter the longest silence. The last frame in the range is not
            // zero, so each run is closed inside the loop.
            if (run >= 3)
                ++f.silentRuns;
            f.longestSilence = std::max(f.longestSilence, run);
            run = 0;
        }
    }
    // The clicks on the left.
    std::vector<double> onsets;
    // Starts as if a second of quiet had passed, so a click in the very first frame still counts.
    size_t quiet = rate;
    for (size_t i = 0; i < frames; ++i) {
        if (std::fabs(take[2 * i]) > 0.01f) {
            // A new click needs 2400 frames (50 ms) at or below the threshold before it. Otherwise
            // each swing of one click's waveform would count as another onset.
            if (quiet >= rate / 20)
                onsets.push_back(static_cast<double>(i) / rate);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    // Without a click there is no grid: beats and lost both stay 0, and only the tone's figures
    // mean anything.
    if (onsets.empty())
        return f;
    const double t0 = onsets.front();
    const double end = onsets.back();
    double shift = 0, previous = 0;
    bool havePrevious = false;
    size_t next = 0;
    const auto& beats = timing.Beats(true);
    for (size_t k = 0; k < beats.size(); ++k) {
        const double expected = t0 + timing.SecondsAt(beats[k].tick);
        // Beats after the last recorded click are not looked for, so the part of the song beyond
        // the stop does not count as lost.
        if (expected > end + 0.01)
            break;
        ++f.beats;
        // The search window follows the shift of the last click found. If the clicks move by 40 ms
        // and stay there, that is one jump, and later beats are still found around their new
        // place. Clicks before the window are passed over.
        while (next < onsets.size() && onsets[next] < expected + shift - 0.06)
            ++next;
        if (next >= onsets.size() || onsets[next] > expected + shift + 0.06) {
            ++f.lost;
            // The next click found has no direct neighbour to be compared with, so a gap counts as
            // lost and not also as a jump. The shift is kept for the search.
            havePrevious = false;
            continue;
        }
        const double d = onsets[next] - expected;
        f.spreadMs = std::max(f.spreadMs, std::fabs(d) * 1e3);
        // Offsets of 2.0 ms and then 3.5 ms differ by 1.5 ms, which is a jump; a slow drift of 0.5
        // ms a beat is none and shows only in spreadMs.
        if (havePrevious && std::fabs(d - previous) > 0.001) {
            ++f.jumps;
            f.worstJumpMs = std::max(f.worstJumpMs, std::fabs(d - previous) * 1e3);
        }
        // Recorded below the 1 ms limit too, so small errors where the ranges meet remain visible.
        if (havePrevious && AtBoundary(beats[k].tick))
            f.worstBoundaryMs = std::max(f.worstBoundaryMs, std::fabs(d - previous) * 1e3);
        previous = d;
        shift = d;
        havePrevious = true;
        // A click is used up by its beat and cannot serve the next one as well.
        ++next;
    }
    return f;
}

} // namespace

// Also returns false when the server's socket does not appear or the recording cannot be opened.
bool BenchServerTake(const ServerTakeOptions& options)
{
    if (!Installed("pulseaudio") || !Installed("parec")) {
        std::printf("sound server take: pulseaudio or parec not installed (Debian packages pulseaudio, "
                    "pulseaudio-utils)\n");
        return false;
    }
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    for (const char* sub : {"runtime", "home", "config", "show"})
        QDir(dir.path()).mkpath(QLatin1String(sub));
    const std::string socket = root + "/native";
    const std::vector<std::string> env{"XDG_RUNTIME_DIR=" + root + "/runtime", "HOME=" + root + "/home",
                                       "XDG_CONFIG_HOME=" + root + "/config", "PULSE_SERVER=unix:" + socket};
    const pid_t server = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                                "-L", "module-null-sink sink_name=take rate=48000 format=float32le channels=2"},
                               "", env);
    // The socket file is the sign that the server is up; it gets about 5 s (250 times 20 ms).
    for (int i = 0; i < 250 && access(socket.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (access(socket.c_str(), F_OK) != 0) {
        std::printf("sound server take: the private pulseaudio did not start\n");
        End(server);
        return false;
    }
    // The player's output finds that server alone: no JACK started, the
    // user's folders not read.
    for (const std::string& e : env)
        putenv(strdup(e.c_str()));
    // These settings change the bench's own environment and stay for the rest of the process.
    putenv(strdup("JACK_NO_START_SERVER=1"));

    // The show: one song long enough, its stems a quiet tone on the right.
    const std::string show = root + "/show";
    // At 2 s a bar, 600 s need at most 300 bars; the division and the 20 bars on top make it 353,
    // so the song does not end before the take.
    const auto bars = static_cast<uint32_t>(options.seconds / 2.0 / 0.9 + 20);
    {
        AudioClip clip;
        clip.sampleRate = rate;
        clip.samples.resize(static_cast<size_t>((bars * 2.0 + 4) * rate));
        for (size_t i = 0; i < clip.samples.size(); ++i)
            clip.samples[i] = static_cast<float>(0.025 * std::sin(6.283185307179586 * 330.0 * i / rate));
        WavFile::Write(show + "/tone.wav", clip);
    }
    ShowData data;
    data.name = "Take";
    SongData song;
    song.number = "1";
    song.name = "Take";
    song.length = bars * bar;
    song.audioEndTick = song.length;
    song.tempoMap = {{0, 120.0}};
    song.meterMap = {{0, 4, 4}};
    song.keyMap = {{0, 0, 0}};
    // The stems share one file and so add in phase: 16 at 0.025 make 0.4 before any gain.
    for (int t = 0; t < options.stems; ++t)
        song.tracks.push_back({static_cast<uint16_t>(t + 1), "Stem " + std::to_string(t + 1), false, 0, 100, 127,
                               "tone.wav"});
    data.songs = {song};
    ShowFile::Write(show + "/show.json", data);
    CL::ChangeLogData log;
    log.version = cmn::KIVOVersion(1, 0);
    CL::SongLog one("1");
    uint32_t id = 1;
    std::vector<TempoScaleRange> scales;
    // Only whole pairs of ranges are added. With 353 bars the last pair starts at bar 320 and ends
    // at 340, and the rest plays unchanged.
    for (uint32_t from = 0; from + 2 * rangeBars <= bars; from += 2 * rangeBars) {
        one.Add(CL::Transpose(from * bar, (from + rangeBars) * bar, id++, 2));
        one.Add(CL::TempoScale((from + rangeBars) * bar, (from + 2 * rangeBars) * bar, id++, 0.9));
        scales.push_back({(from + rangeBars) * bar, (from + 2 * rangeBars) * bar, 0.9});
    }
    // Built from the same tempo ranges as the change log; if the two differed, beats played
    // correctly would show up as jumps.
    const SongTiming timing(song, 1.0, scales, {});
    log.songs["1"] = one;
    CL::ChangeLogFile::Write(show + "/take-1.0.logdata", log);

    const std::string raw = root + "/take.raw";
    Figures figures;
    {
        kivo::Pellora2Interface player(show, show, nullptr, PlayerOptions{});
        // Holds the take back until the engine has begun to decode.
        while (Engine::DecodedSamples() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const pid_t recorder = Spawn({"parec", "-d", "take.monitor", "--raw", "--format=float32le", "--rate=48000",
                                      "--channels=2", "--latency-msec=50"},
                                     raw, env);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        MachineLoad load(options.load);
        std::printf("sound server take: %d stems, %.0f s, %d busy processes on %u cores\n", options.stems,
                    options.seconds, load.Count(), std::thread::hardware_concurrency());
        std::fflush(stdout);
        // The counter belongs to the class and not to this player, so only its growth during the
        // take is printed.
        const uint64_t ringUnderruns = Engine::RingUnderruns();
        player.Play();
        std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
        player.Stop();
        // Lets sound still on its way reach the recorder before that is ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        End(recorder);
        std::printf("  ring underruns (callbacks the render thread had not filled): %llu\n",
                    static_cast<unsigned long long>(Engine::RingUnderruns() - ringUnderruns));
        player.Shutdown();
    }
    End(server);
    QFile file(QString::fromStdString(raw));
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("  no recording\n");
        return false;
    }
    const QByteArray bytes = file.readAll();
    // QFile::copy does not overwrite, so an earlier take has to be removed first.
    if (options.keep && (!QFile::exists(QStringLiteral("server-take.raw")) || QFile::remove(QStringLiteral("server-take.raw"))))
        QFile::copy(QString::fromStdString(raw), QStringLiteral("server-take.raw"));
    // Bytes short of a whole float at the end are dropped.
    std::vector<float> take(static_cast<size_t>(bytes.size()) / sizeof(float));
    std::memcpy(take.data(), bytes.constData(), take.size() * sizeof(float));
    figures = Analyse(take, timing);
    std::printf("  recorded %.1f s; tone: %ld silent runs (3 frames or more), longest %ld frames (%.1f ms)\n",
                take.size() / 2.0 / rate, figures.silentRuns, figures.longestSilence,
                1e3 * figures.longestSilence / rate);
    std::printf("  click: %zu beats, %ld lost, %ld jumps (a click more than 1 ms off the one before), worst %.1f ms; "
                "at the range boundaries at worst %.2f ms; largest offset from the first click's grid %.1f ms\n",
                figures.beats, figures.lost, figures.jumps, figures.worstJumpMs, figures.worstBoundaryMs,
                figures.spreadMs);
    return true;
}

} // namespace bench
