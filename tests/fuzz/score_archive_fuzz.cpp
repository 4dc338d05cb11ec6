// libFuzzer target for the score archive reader, with small caps so that a
// run stays fast; the real caps are the same code.
#include "score_page_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using kivo::qt::ScorePageReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ScorePageReader::Limits limits;
    limits.pageBytes = 256 * 1024;
    limits.pagesBytes = 1024 * 1024;
    limits.entries = 64;
    const ScorePageReader::Result result = ScorePageReader::Read(reinterpret_cast<const char*>(data), size, limits);
    qint64 bytes = 0;
    for (const auto& page : result.pages)
        bytes += page.second.size();
    // Base64 of the pages, each with its prefix.
    if (bytes > limits.pagesBytes * 4 / 3 + 4 + 30 * result.pages.size()) {
        std::fprintf(stderr, "The pages take %lld bytes of text\n", static_cast<long long>(bytes));
        std::abort();
    }
    return 0;
}
