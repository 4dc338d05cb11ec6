#include "stems/riff_lists.h"

#include "kivo_player_core/wav_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace kivo::player {

namespace {

struct Closer
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

uint32_t Size(const unsigned char* p, bool bigEndian)
{
    if (bigEndian)
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

bool ReadAt(std::FILE* f, int64_t at, unsigned char* out, size_t count)
{
    return fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0 && std::fread(out, 1, count, f) == count;
}

// Whether the sub-chunks of the LIST body [from, end) each fit in it.
bool ListFits(std::FILE* f, int64_t from, int64_t end, bool bigEndian)
{
    int64_t pos = from + 4; // the list's type
    unsigned char head[8];
    while (pos + 8 <= end) {
        if (!ReadAt(f, pos, head, sizeof head))
            return true; // the library reports a short read itself
        const uint32_t size = Size(head + 4, bigEndian);
        if (size > end - pos - 8)
            return false;
        pos += 8 + int64_t(size) + (size & 1);
    }
    return true;
}

} // namespace

void CheckRiffLists(const std::string& path, int fd)
{
    // A copy of the descriptor shares its position: the file is left at its
    // start for the library.
    struct Rewind
    {
        int fd;
        ~Rewind() { ::lseek(fd, 0, SEEK_SET); }
    } rewind{fd};
    const int copy = ::dup(fd);
    File f(copy >= 0 ? ::fdopen(copy, "rb") : nullptr);
    if (!f) {
        if (copy >= 0)
            ::close(copy);
        return; // the library's open gives the reason
    }
    unsigned char head[12];
    if (!ReadAt(f.get(), 0, head, sizeof head) || std::memcmp(head + 8, "WAVE", 4) != 0)
        return;
    const bool bigEndian = std::memcmp(head, "RIFX", 4) == 0;
    if (!bigEndian && std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RF64", 4) != 0)
        return;
    if (fseeko(f.get(), 0, SEEK_END) != 0)
        return;
    const int64_t length = ftello(f.get());
    int64_t pos = 12;
    while (pos + 8 <= length) {
        if (!ReadAt(f.get(), pos, head, 8))
            return;
        const uint32_t size = Size(head + 4, bigEndian);
        const int64_t body = pos + 8;
        const bool overruns = size > length - body;
        if (std::memcmp(head, "LIST", 4) == 0
            && !ListFits(f.get(), body, overruns ? length : body + size, bigEndian))
            throw WavError(path + ": a LIST chunk in the file is damaged");
        if (overruns)
            return; // a cut-off data chunk; nothing further to reach
        pos = body + size + (size & 1);
    }
}

} // namespace kivo::player
