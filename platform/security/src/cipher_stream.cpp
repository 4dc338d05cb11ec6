/*
 * Hands out its stream by reference, so callers share one position.
 */
#include "kivo_security/cipher_stream.h"

namespace kivo_sec {

CipherStream::~CipherStream() = default;

std::stringstream& CipherStream::GetStream()
{
    return stream_;
}

} // namespace kivo_sec
