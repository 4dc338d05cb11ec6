#pragma once

#include <sstream>

namespace kivo_sec {

// Decoded content of an enciphered file, held in memory.
class CipherStream
{
public:
    virtual ~CipherStream();

    CipherStream(const CipherStream&) = delete;
    CipherStream& operator=(const CipherStream&) = delete;

    std::stringstream& GetStream();

protected:
    CipherStream() = default;

    std::stringstream stream_;
};

} // namespace kivo_sec
