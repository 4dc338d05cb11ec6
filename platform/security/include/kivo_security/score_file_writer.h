#pragma once

#include "kivo_security/key_data.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kivo_sec {

struct ScorePage
{
    std::string name; // archive path, e.g. "page_003.png"; its digits number the page
    std::string png;  // the PNG bytes
};

// A score file: the cipher stream of a 16-byte header and a tar of the pages.
// Header, little-endian: "KVSCORE\0", format (u16, 1), page count (u16),
// flags (u32, bit 0: the tar is gzip-compressed).
class ScoreFileWriter
{
public:
    enum class Compression { None, Gzip };

    static constexpr std::size_t kHeaderSize = 16;

    // Throws SecurityError when the archive or the file cannot be written.
    static void Write(const std::filesystem::path& path, const std::vector<ScorePage>& pages, const KeyData& keys,
                      Compression compression = Compression::Gzip);

    // The decoded content (header and archive) without enciphering it.
    static std::string Build(const std::vector<ScorePage>& pages, Compression compression);
};

} // namespace kivo_sec
