/*
 * Reads option values and the process's own CPU and memory figures, and generates the songs and
 * stems that the benches play. The stems are plain sines, each at its own pitch, written to disk
 * before the player opens them.
 */
#include "bench_common.h"

#include "kivo_player_core/wav_file.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace bench {

using namespace kivo::player;

double Arg(const QStringList& args, const char* name, double fallback)
{
    // indexOf gives -1 for a missing name and 0 is the program, so only later places count. A name
    // without a value after it also gives the fallback.
    const int i = args.indexOf(QLatin1String(name));
    return i > 0 && i + 1 < args.size() ? args[i + 1].toDouble() : fallback;
}

double CpuSeconds()
{
    // User and system time of all threads of this process; child processes are not in it.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // A high-water mark: it never falls, so a peak can only be told apart by reading it before and
    // after.
    return u.ru_maxrss;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The index is rounded down: four values at 0.5 give floor(1.5) = 1, the second smallest, and
    // 1.0 gives the largest.
    return v[static_cast<size_t>(std::min<double>(v.size() - 1, std::floor(p * (v.size() - 1))))];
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
        // Only whole 4/4 bars, so that tempo changes fall on bar lines: 150 s at 90 BPM is 225
        // beats or 56.25 bars, cut to 56.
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

void WriteStereoStem(const std::string& path, double seconds, int index)
{
    const uint32_t frames = static_cast<uint32_t>(seconds * 48000);
    const uint32_t bytes = frames * 4;
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36, plus the
    // samples.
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
        // The phase runs on from at + i, so the sine has no jump between blocks; the last block
        // may be shorter.
        for (uint32_t i = 0; i < n; ++i)
            block[2 * i] = block[2 * i + 1] =
                static_cast<int16_t>(32767 * 0.03 * std::sin((at + i) * (0.01 + index * 0.003)));
        f.write(reinterpret_cast<const char*>(block.data()), n * 4);
    }
}

} // namespace bench
