#pragma once

#include <sndfile.h>

#include <cstddef>
#include <string>
#include <vector>

struct SRC_STATE_tag;

namespace kivo::player {

// Reads one stem (WAV in 16 or 24 bits or float, FLAC, Ogg) as float frames
// at the output's rate, from any frame on, converting other rates as it
// reads. Reading on from where the last read ended (or from its last frame)
// continues the file and the converter without a seek. Throws WavError with
// a readable text for a file it cannot use. One thread at a time.
class StemReader
{
public:
    StemReader(const std::string& path, unsigned outputRate);
    ~StemReader();
    StemReader(const StemReader&) = delete;
    StemReader& operator=(const StemReader&) = delete;

    unsigned Channels() const { return channels_; }
    // Frames at the output rate.
    size_t Frames() const { return frames_; }
    // Fills count frames from frame from on; frames past the end are silence.
    void Read(size_t from, float* out, size_t count);

private:
    void Reposition(size_t from);
    size_t Produce(float* out, size_t count);
    size_t Convert(float* out, size_t count);

    SNDFILE* file_ = nullptr;
    // The file under file_, closed after it.
    int fd_ = -1;
    std::string path_;
    unsigned channels_ = 1;
    size_t fileFrames_ = 0;
    size_t frames_ = 0;
    double ratio_ = 1.0;
    SRC_STATE_tag* converter_ = nullptr;
    std::vector<float> input_; // file frames not yet taken by the converter
    size_t inputAt_ = 0;
    size_t inputLeft_ = 0;
    bool fileEnded_ = false;
    std::vector<float> drop_;
    size_t next_ = 0;          // the output frame a read continues from
    std::vector<float> last_;  // the frame before next_
    bool haveLast_ = false;
};

} // namespace kivo::player
