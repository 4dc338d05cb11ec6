// libFuzzer target for the score archive reader, with small caps so that a
// run stays fast; the real caps are the same code.
#include "kivo_security/score_file_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using kivo_sec::ScoreFileReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ScoreFileReader::Limits limits;
    limits.pageBytes = 256 * 1024;
    limits.pagesBytes = 1024 * 1024;
    limits.entries = 64;
    const ScoreFileReader::Result result =
        ScoreFileReader::ReadArchive(reinterpret_cast<const char*>(data), size, limits);
    qint64 bytes = 0;
    for (const ScoreFileReader::Page& page : result.pages) {
        if (page.png.size() > limits.pageBytes) {
            std::fprintf(stderr, "A page takes %lld bytes\n", static_cast<long long>(page.png.size()));
            std::abort();
        }
        bytes += page.png.size();
    }
    if (bytes > limits.pagesBytes) {
        std::fprintf(stderr, "The pages take %lld bytes\n", static_cast<long long>(bytes));
        std::abort();
    }
    return 0;
}
