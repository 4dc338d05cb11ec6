/*
 * Builds a small gzip tar in memory whose entries unpack to long runs of zeros, so that a reader's
 * size caps can be tried with input far larger than the archive. libarchive hands each compressed
 * block to a callback that appends it to the returned string.
 */
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

namespace fixture {

// A gzip-compressed tar of `count` entries named `name` (with the entry's
// number before ".png" when count > 1), each unpacking to `bytes` zeros.
// Written a block at a time: the test never holds an unpacked page.
inline std::string ZeroPagesTar(const std::string& name, long long bytes, int count = 1)
{
    std::string out;
    const auto append = [](archive*, void* target, const void* data, size_t size) -> la_ssize_t {
        static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
        return static_cast<la_ssize_t>(size);
    };
    // Declared after the string it writes into, so it is freed first.
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive* a = writer.get();
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
    // Leaves the last block unpadded, so the string ends with the data.
    archive_write_set_bytes_in_last_block(a, 1);
    if (archive_write_open(a, &out, nullptr, append, nullptr) != ARCHIVE_OK)
        qFatal("cannot open the test archive: %s", archive_error_string(a));
    const std::vector<char> zeros(1 << 20, '\0');
    for (int i = 0; i < count; ++i) {
        std::string entryName = name;
        // Puts the number before a four-character extension: "p.png" becomes "p1.png", "p2.png".
        // With count above 1 the name needs at least four characters.
        if (count > 1)
            entryName.insert(entryName.size() - 4, std::to_string(i + 1));
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), entryName.c_str());
        // The tar header carries the size, so it is set before the header is written.
        archive_entry_set_size(entry.get(), bytes);
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_write_header(a, entry.get());
        for (long long left = bytes; left > 0;) {
            const size_t part = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(zeros.size())));
            archive_write_data(a, zeros.data(), part);
            left -= static_cast<long long>(part);
        }
    }
    // Flushes what the gzip filter still holds; the string is incomplete before this.
    archive_write_close(a);
    return out;
}

} // namespace fixture
