#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace kivo::player {

struct AudioClip
{
    unsigned sampleRate = 48000;
    unsigned channels = 1;
    std::vector<float> samples; // interleaved, -1..1

    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

class WavError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// RIFF WAVE files: 16-bit PCM or 32-bit float, one or two channels.
class WavFile
{
public:
    static AudioClip Read(const std::string& path);
    // 16-bit PCM, replaced atomically.
    static void Write(const std::string& path, const AudioClip& clip);
};

} // namespace kivo::player
