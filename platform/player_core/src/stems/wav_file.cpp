/*
 * Converts between WAVE files and clips of float samples held in memory. Reading walks the chunks
 * of the whole file, checks the format found and then scales or copies the samples; writing builds
 * a 16-bit PCM file with a fixed 44-byte header and puts it in place in one step. Both go through
 * small helpers that handle little-endian numbers byte by byte, whatever the byte order of the
 * machine. Failures are reported as WavError with the path.
 */
#include "kivo_player_core/wav_file.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kivo::player {

namespace {

uint32_t U32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // The top byte is widened to unsigned before the shift, as 0x80 or more shifted by 24 would
    // not fit a signed int.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

uint16_t U16(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Appends the lowest byte first: 44100, which is 0xAC44, becomes 44 AC 00 00.
void Put32(QByteArray& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void Put16(QByteArray& out, uint16_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

} // namespace

AudioClip WavFile::Read(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw WavError("Audio file " + path + " cannot be read");
    const QByteArray data = file.readAll();
    const char* d = data.constData();
    const qsizetype size = data.size();
    // The first 12 bytes are RIFF, a size and WAVE. The size is not looked at; the chunks are
    // checked against the real length instead.
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        throw WavError("Audio file " + path + " is not a WAVE file");

    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const char* pcm = nullptr;
    uint32_t pcmSize = 0;
    qsizetype pos = 12;
    while (pos + 8 <= size) {
        const uint32_t chunk = U32(d + pos + 4);
        const qsizetype body = pos + 8;
        // The loop condition keeps size - body at 0 or more, so the comparison cannot wrap however
        // large the stated length is.
        if (chunk > static_cast<uint64_t>(size - body))
            throw WavError("Audio file " + path + " is truncated");
        if (std::memcmp(d + pos, "fmt ", 4) == 0 && chunk >= 16) {
            format = U16(d + body);
            channels = U16(d + body + 2);
            rate = U32(d + body + 4);
            bits = U16(d + body + 14);
        } else if (std::memcmp(d + pos, "data", 4) == 0) {
            pcm = d + body;
            pcmSize = chunk;
        }
        // Chunks are padded to an even length: a body at 20 with 5 bytes puts the next header at
        // 26.
        pos = body + chunk + (chunk & 1);
    }
    const bool pcm16 = format == 1 && bits == 16;
    const bool float32 = format == 3 && bits == 32;
    // Checked after the walk, so the order of the chunks does not matter. It also guarantees that
    // bits / 8 below is 2 or 4, never 0.
    if (!pcm || (!pcm16 && !float32) || channels < 1 || channels > 2 || rate < 8000 || rate > 192000)
        throw WavError("Audio file " + path + " is not 16-bit PCM or 32-bit float, mono or stereo");

    AudioClip clip;
    clip.sampleRate = rate;
    clip.channels = channels;
    const unsigned bytes = bits / 8;
    clip.samples.resize(pcmSize / bytes);
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        const char* s = pcm + i * bytes;
        if (pcm16) {
            // Maps -32768 to exactly -1 and 32767 to just under 1.
            clip.samples[i] = static_cast<int16_t>(U16(s)) / 32768.0f;
        } else {
            uint32_t raw = U32(s);
            float f;
            std::memcpy(&f, &raw, sizeof f);
            // NaN and infinity become silence; clamp alone would let NaN through.
            clip.samples[i] = std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
        }
    }
    // Leaves a multiple of the channel count, even if the data stopped in the middle of a frame.
    clip.samples.resize(clip.Frames() * channels);
    return clip;
}

void WavFile::Write(const std::string& path, const AudioClip& clip)
{
    const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
    QByteArray out;
    out.reserve(44 + static_cast<qsizetype>(dataBytes));
    out.append("RIFF", 4);
    // Counts what follows this field besides the samples: 4 bytes for WAVE, 24 for the fmt chunk
    // and 8 for the data header.
    Put32(out, 36 + dataBytes);
    out.append("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(clip.channels));
    Put32(out, clip.sampleRate);
    // Bytes per second: 48000 Hz in stereo gives 192000.
    Put32(out, clip.sampleRate * clip.channels * 2);
    Put16(out, static_cast<uint16_t>(clip.channels * 2));
    Put16(out, 16);
    out.append("data", 4);
    Put32(out, dataBytes);
    // Clamped before scaling, so 1 becomes 32767 and -1 becomes -32767, and the cast to 16 bits
    // cannot overflow.
    for (float s : clip.samples)
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));

    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw WavError("Audio file " + path + " cannot be written");
}

} // namespace kivo::player
