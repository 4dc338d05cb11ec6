/*
 * Decodes an audio file with libsndfile and, when the rates differ, converts it with
 * libsamplerate. A read that carries on at next_ goes straight to Produce, while one from
 * elsewhere first passes through Reposition, which seeks and warms up the converter. Produce takes
 * frames from the file itself or through Convert. The file position, the converter's state and
 * next_ describe one place together, so a change to one has to keep the others in step.
 */
#include "stems/stem_reader.h"

#include "stems/riff_lists.h"

#include "kivo_player_core/wav_file.h"

#include "kit/regular_file.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include <unistd.h>

namespace kivo::player {

namespace {
// File frames asked for at each refill of input_; a read that brings fewer marks the end of the
// file.
constexpr size_t inputBlock = 2048;
// Output frames converted and dropped before a new place, so that the
// converter's filter is filled with the music there rather than silence.
constexpr size_t preRoll = 256;
// Sets no size limit, and turns a FileReadError into a WavError that names the path.
kit::RegularFile Open(const std::string& path)
{
    try {
        return kit::RegularFile::Open(std::filesystem::u8path(path), std::numeric_limits<std::uint64_t>::max());
    } catch (const kit::FileReadError& failure) {
        if (failure.kind() == kit::FileReadError::Kind::NotRegular)
            throw WavError(path + ": not a regular file");
        throw WavError(path + ": " + failure.what());
    }
}

} // namespace

StemReader::StemReader(const std::string& path, unsigned outputRate)
    : path_(path)
{
    // Regular files only: opening a named pipe would block until a writer
    // came. Streamed, never held whole: any size will do.
    kit::RegularFile opened = Open(path);
    // Runs before libsndfile parses the file on the same descriptor.
    CheckRiffLists(path, opened.Descriptor());
    SF_INFO info{};
    // SF_FALSE leaves the descriptor open at sf_close, so it has to be closed separately.
    file_ = sf_open_fd(opened.Descriptor(), SFM_READ, &info, SF_FALSE);
    if (!file_)
        throw WavError(path + ": " + sf_strerror(nullptr));
    // From here the descriptor belongs to this object. A constructor that throws never runs the
    // destructor, so the checks below close both handles themselves.
    fd_ = opened.Release();
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames <= 0) {
        sf_close(file_);
        ::close(fd_);
        throw WavError(path + ": not a mono or stereo stem");
    }
    channels_ = static_cast<unsigned>(info.channels);
    fileFrames_ = static_cast<size_t>(info.frames);
    frames_ = fileFrames_;
    last_.assign(channels_, 0.0f);
    // An outputRate of 0 keeps the file's own rate. Otherwise the length is scaled and rounded
    // down: 96001 frames at 48000 Hz read at 24000 Hz have ratio 0.5 and give 48000 frames.
    if (outputRate != 0 && outputRate != static_cast<unsigned>(info.samplerate)) {
        ratio_ = static_cast<double>(outputRate) / info.samplerate;
        frames_ = static_cast<size_t>(std::floor(fileFrames_ * ratio_));
        int error = 0;
        converter_ = src_new(SRC_SINC_MEDIUM_QUALITY, info.channels, &error);
        if (!converter_) {
            sf_close(file_);
            ::close(fd_);
            throw WavError(path + ": " + src_strerror(error));
        }
        input_.resize(inputBlock * channels_);
    }
}

StemReader::~StemReader()
{
    if (converter_)
        src_delete(converter_);
    sf_close(file_);
    ::close(fd_);
}

void StemReader::Read(size_t from, float* out, size_t count)
{
    const unsigned ch = channels_;
    // Serves a read that starts on the last frame handed out, since neither file nor converter can
    // step back without a reposition. After Read(0, out, 100), next_ is 100; Read(99, out, 50)
    // copies frame 99 from last_ and produces only the 49 frames from 100 on.
    if (count > 0 && haveLast_ && from + 1 == next_) {
        std::copy(last_.begin(), last_.end(), out);
        out += ch;
        ++from;
        --count;
    }
    if (count == 0)
        return;
    if (from != next_)
        Reposition(from);
    const size_t got = Produce(out, count);
    std::fill(out + got * ch, out + count * ch, 0.0f);
    // Advances by count, not by got, so that reading on past the end stays continuous and yields
    // silence.
    next_ = from + count;
    std::copy(out + (count - 1) * ch, out + count * ch, last_.begin());
    haveLast_ = true;
}

void StemReader::Reposition(size_t from)
{
    haveLast_ = false;
    next_ = from;
    if (!converter_) {
        // Past the end there is nothing to seek to; Produce returns 0 there by looking at next_.
        if (from < fileFrames_)
            sf_seek(file_, static_cast<sf_count_t>(from), SEEK_SET);
        return;
    }
    // The filter's history and the buffered input belong to the old place and must go before the
    // seek.
    src_reset(converter_);
    inputLeft_ = 0;
    inputAt_ = 0;
    fileEnded_ = false;
    const size_t start = from > preRoll ? from - preRoll : 0;
    // Rounding down to a whole file frame can land a little before start, and skip makes up for
    // it. With 44100 Hz to 48000 Hz and from 1000, start is 744, fileStart 683, which sounds at
    // about 743.4, so 257 frames are dropped.
    const size_t fileStart = std::min(fileFrames_, static_cast<size_t>(std::floor(start / ratio_)));
    sf_seek(file_, static_cast<sf_count_t>(fileStart), SEEK_SET);
    // Output frame 0 of the converter sounds at fileStart * ratio_.
    const double first = fileStart * ratio_;
    const size_t skip = from > first ? static_cast<size_t>(std::llround(from - first)) : 0;
    // Holds at least one frame, so that drop_ is not empty when skip is 0.
    drop_.resize(std::max<size_t>(1, skip) * channels_);
    Convert(drop_.data(), skip);
}

size_t StemReader::Produce(float* out, size_t count)
{
    if (converter_)
        return Convert(out, count);
    // Relies on next_ being the file's position, which Read ensures by repositioning first and
    // advancing next_ afterwards.
    if (next_ >= fileFrames_)
        return 0;
    const sf_count_t got = sf_readf_float(file_, out, static_cast<sf_count_t>(std::min(count, fileFrames_ - next_)));
    return got > 0 ? static_cast<size_t>(got) : 0;
}

// Alternates between refilling input_ and running the converter until count frames are out, the
// converter fails or the file is drained. Returns the frames made, which may be fewer than count.
size_t StemReader::Convert(float* out, size_t count)
{
    size_t done = 0;
    while (done < count) {
        if (inputLeft_ == 0 && !fileEnded_) {
            const sf_count_t got = sf_readf_float(file_, input_.data(), static_cast<sf_count_t>(inputBlock));
            inputLeft_ = got > 0 ? static_cast<size_t>(got) : 0;
            inputAt_ = 0;
            // A file whose length is a multiple of inputBlock ends with a read of 0 frames, which
            // sets this too.
            fileEnded_ = inputLeft_ < inputBlock;
        }
        SRC_DATA data{};
        data.data_in = input_.data() + inputAt_ * channels_;
        data.input_frames = static_cast<long>(inputLeft_);
        data.data_out = out + done * channels_;
        data.output_frames = static_cast<long>(count - done);
        data.src_ratio = ratio_;
        // Tells the converter to flush the tail still in its filter; without it the last frames
        // would be missing.
        data.end_of_input = fileEnded_ ? 1 : 0;
        if (src_process(converter_, &data) != 0)
            break;
        // The converter may take only part of the input; the rest stays in input_ for the next
        // round or the next call.
        inputAt_ += static_cast<size_t>(data.input_frames_used);
        inputLeft_ -= static_cast<size_t>(data.input_frames_used);
        done += static_cast<size_t>(data.output_frames_gen);
        if (data.output_frames_gen == 0 && data.input_frames_used == 0 && fileEnded_)
            break; // all of it is out
    }
    return done;
}

} // namespace kivo::player
