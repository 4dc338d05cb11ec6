#pragma once

#include "kivo_player_core/wav_file.h"

#include <string>

namespace kivo::player {

// Decodes a stem (WAV in 16 or 24 bits or float, FLAC, Ogg) to float
// samples at the output's rate, converting other rates. Throws WavError
// with a readable text for a file it cannot use.
class StemReader
{
public:
    static AudioClip Read(const std::string& path, unsigned outputRate);
};

} // namespace kivo::player
