/*
 * Packs named PNG pages into a tar archive in memory, gzipped on request, puts a 16-byte header
 * before it and enciphers the whole. Only then is the file replaced, so a bad name or a library
 * error leaves the old one in place. The archive library delivers its output through a callback
 * that appends to a string.
 */
#include "kivo_security/score_file_writer.h"

#include "atomic_file.h"
#include "kivo_security/security_error.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>

namespace kivo_sec {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'S', 'C', 'O', 'R', 'E', '\0'};
constexpr std::uint16_t kFormat = 1;
constexpr std::uint32_t kFlagGzip = 1;

struct ArchiveFree
{
    void operator()(archive* a) const { archive_write_free(a); }
};

struct EntryFree
{
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// The library takes the returned count as the bytes consumed, so anything less than size would
// make it send the rest again.
la_ssize_t AppendToString(archive*, void* target, const void* data, size_t size)
{
    static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
}

void Check(archive* a, int result, const char* what)
{
    if (result != ARCHIVE_OK) {
        const char* detail = archive_error_string(a);
        throw SecurityError(std::string("Cannot build the score archive (") + what + ")"
                            + (detail ? std::string(": ") + detail : std::string()));
    }
}

// "p1.png" passes; a bare ".png", "/p1.png" and "a/../p1.png" do not.
bool IsPageName(const std::string& name)
{
    const std::string png = ".png";
    return name.size() > png.size() && name.compare(name.size() - png.size(), png.size(), png) == 0
        && name.front() != '.' && name.front() != '/' && name.find("..") == std::string::npos;
}

std::string BuildTar(const std::vector<ScorePage>& pages, ScoreFileWriter::Compression compression)
{
    // Declared before the writer so that it is destroyed after it: freeing an unfinished archive
    // may still call AppendToString.
    std::string tar;
    std::unique_ptr<archive, ArchiveFree> writer(archive_write_new());
    archive* a = writer.get();
    Check(a, archive_write_set_format_ustar(a), "format");
    if (compression == ScoreFileWriter::Compression::Gzip)
        Check(a, archive_write_add_filter_gzip(a), "gzip");
    // Turns off the padding that would otherwise fill the last block up to its full size.
    Check(a, archive_write_set_bytes_in_last_block(a, 1), "block size");
    Check(a, archive_write_open(a, &tar, nullptr, AppendToString, nullptr), "open");
    for (const ScorePage& page : pages) {
        if (!IsPageName(page.name))
            throw SecurityError("'" + page.name + "' is not a page name: it must end in .png and not begin with a dot.");
        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), page.name.c_str());
        // The size goes into the entry's header, so it has to be set before the header is written.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(page.png.size()));
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        Check(a, archive_write_header(a, entry.get()), "entry");
        if (archive_write_data(a, page.png.data(), page.png.size()) != static_cast<la_ssize_t>(page.png.size()))
            Check(a, ARCHIVE_FATAL, "data");
    }
    // Closing writes the end of the archive and flushes the gzip data; before it, tar is
    // incomplete.
    Check(a, archive_write_close(a), "close");
    return tar;
}

void PutLittleEndian(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

std::string ScoreFileWriter::Build(const std::vector<ScorePage>& pages, Compression compression)
{
    // The header keeps the page count in two bytes.
    if (pages.size() > 0xFFFF)
        throw SecurityError("A score holds at most 65535 pages.");
    std::string out(kMagic, sizeof kMagic);
    // Three gzipped pages give 01 00, 03 00 and 01 00 00 00 after the magic.
    PutLittleEndian(out, kFormat, 2);
    PutLittleEndian(out, pages.size(), 2);
    PutLittleEndian(out, compression == Compression::Gzip ? kFlagGzip : 0, 4);
    out += BuildTar(pages, compression);
    return out;
}

void ScoreFileWriter::Write(const std::filesystem::path& path, const std::vector<ScorePage>& pages,
                            const KeyData& keys, Compression compression)
{
    WriteFileAtomically(path, TwoFishCipherStream::Encode(Build(pages, compression), keys), false);
}

} // namespace kivo_sec
