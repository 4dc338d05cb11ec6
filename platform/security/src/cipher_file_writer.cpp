/*
 * Enciphers the whole content in memory first, so a failure there leaves the target file
 * untouched.
 */
#include "kivo_security/cipher_file_writer.h"

#include "atomic_file.h"
#include "kivo_security/two_fish_cipher_stream.h"

namespace kivo_sec {

void CipherFileWriter::Write(const std::filesystem::path& path, const std::string& plain, const KeyData& keys)
{
    WriteFileAtomically(path, TwoFishCipherStream::Encode(plain, keys), false);
}

} // namespace kivo_sec
