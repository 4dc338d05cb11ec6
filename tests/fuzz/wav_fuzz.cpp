// libFuzzer target for the WAV reader and the stem reader (at the file's
// rate and converting to another), through a file as they read one.
#include "kivo_player_core/wav_file.h"
#include "stems/stem_reader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// A file in memory, opened by the readers through its /proc path.
int InputFile()
{
    static const int fd = memfd_create("wav_fuzz", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    return fd;
}

void CheckFinite(const float* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(samples[i]) || std::fabs(samples[i]) > 64.0f) {
            std::fprintf(stderr, "Sample %zu is %g\n", i, static_cast<double>(samples[i]));
            std::abort();
        }
}

void Stem(const std::string& path, unsigned rate)
{
    try {
        kivo::player::StemReader reader(path, rate);
        constexpr std::size_t frames = 1024;
        std::vector<float> out(frames * reader.Channels());
        reader.Read(0, out.data(), frames);
        reader.Read(reader.Frames() / 2, out.data(), frames);
        reader.Read(reader.Frames() + 10, out.data(), frames);
    } catch (const kivo::player::WavError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = InputFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        const kivo::player::AudioClip clip = kivo::player::WavFile::Read(path);
        CheckFinite(clip.samples.data(), clip.samples.size());
    } catch (const kivo::player::WavError&) {
    }
    Stem(path, 0);
    Stem(path, 44100);
    return 0;
}
