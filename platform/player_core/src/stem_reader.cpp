/*
 * Loads a whole mono or stereo stem into memory as interleaved floats and, where the rates differ,
 * resamples it in one pass. Any failure along the way leaves as a WavError that starts with the
 * path.
 */
#include "stem_reader.h"

#include <samplerate.h>
#include <sndfile.h>

#include <memory>

namespace kivo::player {

namespace {
struct CloseFile
{
    void operator()(SNDFILE* f) const { sf_close(f); }
};
} // namespace

AudioClip StemReader::Read(const std::string& path, unsigned outputRate)
{
    // libsndfile wants the format field zero when it opens a file for reading.
    SF_INFO info{};
    std::unique_ptr<SNDFILE, CloseFile> file(sf_open(path.c_str(), SFM_READ, &info));
    // With a null handle, sf_strerror gives the reason for the failed open.
    if (!file)
        throw WavError(path + ": " + sf_strerror(nullptr));
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0)
        throw WavError(path + ": not a mono or stereo stem");
    AudioClip clip;
    clip.channels = static_cast<unsigned>(info.channels);
    clip.sampleRate = static_cast<unsigned>(info.samplerate);
    clip.samples.resize(static_cast<size_t>(info.frames) * clip.channels);
    const sf_count_t got = sf_readf_float(file.get(), clip.samples.data(), info.frames);
    if (got <= 0)
        throw WavError(path + ": no audio could be read");
    // The header may promise more frames than could be decoded; the clip is cut to what arrived.
    clip.samples.resize(static_cast<size_t>(got) * clip.channels);

    // An output rate of 0 means no conversion.
    if (outputRate == 0 || outputRate == clip.sampleRate)
        return clip;
    const double ratio = static_cast<double>(outputRate) / clip.sampleRate;
    AudioClip out;
    out.channels = clip.channels;
    out.sampleRate = outputRate;
    // Room for the expected length plus 16 frames: 44100 frames going to 48000 Hz get about 48016.
    // The real count is set after the conversion.
    out.samples.resize(static_cast<size_t>(got * ratio + 16) * clip.channels);
    SRC_DATA data{};
    data.data_in = clip.samples.data();
    data.input_frames = static_cast<long>(got);
    data.data_out = out.samples.data();
    // libsamplerate counts frames, not single samples, hence the division by the channels.
    data.output_frames = static_cast<long>(out.samples.size() / out.channels);
    data.src_ratio = ratio;
    const int error = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, static_cast<int>(clip.channels));
    if (error != 0)
        throw WavError(path + ": " + src_strerror(error));
    out.samples.resize(static_cast<size_t>(data.output_frames_gen) * out.channels);
    return out;
}

} // namespace kivo::player
