// Timing and cost of the player engine, run by hand:
//   bench_player_core [--scale 10] [--stems 16] [--cost-seconds 20]
// Timing: a 10-minute song with tempo changes, played at the tempo scale so
// that it takes 10/scale minutes; prints the drift of the reported position
// against the steady clock and the jitter of the bar/beat events.
// Cost: the CPU the player's threads use while 16 stems play, in % of a core.
#include "kivo_player_core/pellora2_interface.h"
#include "kivo_player_core/show_file.h"
#include "kivo_player_core/song_timing.h"
#include "kivo_player_core/wav_file.h"

#include "kivo_core/event_observer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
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
            // Position error in milliseconds of song time at this tempo.
            drift.push_back((timing.SecondsAt(tick) - wall) * 1000.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        player.Stop();
        observer.UnregisterAll();

        // Beat events against the times the tempo map gives; the beat at
        // tick 0 was reported before Play, so event i is beat i + 1.
        std::vector<double> jitter;
        std::vector<double> signedLate;
        const auto& beats = timing.Beats(true);
        {
            std::lock_guard<std::mutex> guard(mutex);
            for (size_t i = 0; i < beatTimes.size() && i + 1 < beats.size(); ++i) {
                const double expected = timing.SecondsAt(beats[i + 1].tick);
                const double got = std::chrono::duration<double>(beatTimes[i] - start).count();
                jitter.push_back(std::fabs(got - expected) * 1000.0);
                signedLate.push_back((got - expected) * 1000.0);
            }
        }
        // Drift of the beats: how much later they come at the end than at the start.
        const size_t tenth = std::max<size_t>(1, signedLate.size() / 10);
        double early = 0, late = 0;
        if (signedLate.size() >= 2 * tenth) {
            early = std::accumulate(signedLate.begin(), signedLate.begin() + tenth, 0.0) / tenth;
            late = std::accumulate(signedLate.end() - tenth, signedLate.end(), 0.0) / tenth;
        }
        std::printf("beat drift from the first to the last tenth of the song: %.3f ms\n", late - early);
        double maxDrift = 0;
        for (double d : drift)
            maxDrift = std::max(maxDrift, std::fabs(d));
        std::printf("drift of the reported position: mean %.3f ms, max |%.3f| ms over %zu samples "
                    "(one tick is %.3f ms at 120 BPM, scale %.1f)\n",
                    drift.empty() ? 0.0 : std::accumulate(drift.begin(), drift.end(), 0.0) / drift.size(), maxDrift,
                    drift.size(), 60000.0 / (120 * 480) / scale, scale);
        std::printf("bar/beat event jitter over %zu events: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", jitter.size(),
                    Percentile(jitter, 0.5), Percentile(jitter, 0.99), Percentile(jitter, 1.0));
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
    return 0;
}
