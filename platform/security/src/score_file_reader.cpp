/*
 * Turns an enciphered score file into pages sorted by number. The file is read under a size cap,
 * deciphered in the same buffer, and the archive behind the fixed header is walked entry by entry
 * from memory. Trouble with the file or its keys is thrown as SecurityError, while trouble inside
 * the archive is reported in the result's problem text. The caps on entries, page size and total
 * size are enforced during the walk, and a stop request can end it between steps.
 */
#include "kivo_security/score_file_reader.h"

#include "kivo_security/score_file_writer.h"
#include "kivo_security/security_error.h"
#include "kivo_security/two_fish_cipher_stream.h"

#include "kit/regular_file.h"

#include <QRegularExpression>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace kivo_sec {

namespace {

struct ArchiveFree
{
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// Joins our own text with the library's last message for the archive, which is null when it
// recorded none.
QString ErrorText(archive* a, const char* what)
{
    const char* detail = archive_error_string(a);
    return QString::fromLatin1(what) + (detail ? QStringLiteral(": ") + QString::fromUtf8(detail) : QString());
}

// Only the filters our own writer uses: the catch-all set would also hand
// the data to external decompressor programs.
ArchivePtr OpenReader(const char* data, std::size_t size, QString& problem)
{
    // Owned from the start, so each early return frees the half-configured reader; the null result
    // tells the caller that problem holds the reason.
    ArchivePtr reader(archive_read_new());
    archive* a = reader.get();
    if (!a) {
        problem = QStringLiteral("Failed to make the archive reader.");
        return nullptr;
    }
    if (archive_read_support_format_tar(a) != ARCHIVE_OK) {
        problem = ErrorText(a, "Failed to add TAR Support.");
        return nullptr;
    }
    if (archive_read_support_filter_gzip(a) != ARCHIVE_OK) {
        problem = ErrorText(a, "Failed to add gzip Support.");
        return nullptr;
    }
    // The library reads straight from data without copying, so the buffer must outlive the
    // returned reader.
    if (archive_read_open_memory(a, data, size) != ARCHIVE_OK) {
        problem = ErrorText(a, "Failed to open in-memory archive:");
        return nullptr;
    }
    return reader;
}

// Why an archive is refused whole: it passes a cap.
QString TooLarge(const QString& path, qint64 cap)
{
    return QStringLiteral("The page %1 is larger than %2 bytes.").arg(path).arg(cap);
}

QString TooManyEntries(int cap)
{
    return QStringLiteral("The archive has more than %1 entries.").arg(cap);
}

QString PagesTooLarge(qint64 cap)
{
    return QStringLiteral("The pages take more than %1 bytes.").arg(cap);
}

struct EntryRead
{
    QString problem;
    bool refused = false; // past a cap: the archive is not a score
};

// All of the current entry's data, at most `room` bytes. The cap is checked
// before each byte is held: neither the header's size nor a sparse entry's
// holes are trusted.
EntryRead ReadEntryData(archive* a, archive_entry* entry, const QString& path, const ScoreFileReader::Limits& limits,
                        qint64 room, QByteArray& out, const kit::StopRequest* stop)
{
    const bool sized = archive_entry_size_is_set(entry);
    const la_int64_t declared = archive_entry_size(entry);
    // Names the cap that was passed. With a page cap of 10 and 4 bytes left of the total, 12 bytes
    // blame the page and 7 blame the total.
    const auto pastCap = [&](qint64 bytes) -> EntryRead {
        return {bytes > limits.pageBytes ? TooLarge(path, limits.pageBytes) : PagesTooLarge(limits.pagesBytes), true};
    };
    // The declared size is tested before the reserve, so a header alone cannot cause an allocation
    // beyond the room.
    if (sized && declared > room)
        return pastCap(declared);
    if (sized && declared > 0)
        out.reserve(static_cast<qsizetype>(declared));
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    for (;;) {
        kit::StopRequest::Check(stop);
        const int result = archive_read_data_block(a, &block, &length, &offset);
        if (result == ARCHIVE_EOF)
            break;
        if (result != ARCHIVE_OK)
            return {ErrorText(a, ("Failed to read the page " + path.toStdString()).c_str())};
        // The offset is compared with room first, which keeps the subtraction from going negative.
        // With room 100, a block of 50 at offset 60 is refused, as 50 exceeds 40.
        if (offset < 0 || offset > room || static_cast<qint64>(length) > room - offset)
            return pastCap(std::max<qint64>(offset, 0) + static_cast<qint64>(length));
        // Sparse entries leave holes that read back as zeros.
        if (offset > out.size())
            out.append(static_cast<qsizetype>(offset - out.size()), '\0');
        out.append(static_cast<const char*>(block), static_cast<qsizetype>(length));
    }
    // Data that does not match the declared size is an error but not a refusal, so the pages read
    // earlier stay.
    if (sized && out.size() != declared)
        return {ErrorText(a, ("Failed to read the page " + path.toStdString()).c_str())};
    return {};
}

// The file's plain content, the cap checked before anything is read, held
// once: the buffer read is deciphered in place.
std::string Decoded(const std::filesystem::path& path, const KeyData& keys, qint64 cap, const kit::StopRequest* stop)
{
    std::string bytes;
    try {
        bytes = kit::ReadRegularFile(path, static_cast<std::uint64_t>(cap), stop);
    } catch (const kit::FileReadError& failure) {
        if (failure.kind() == kit::FileReadError::Kind::TooLarge)
            throw SecurityError("the file is " + kit::ByteCountText(failure.bytes()) + ", more than the "
                                + kit::ByteCountText(static_cast<std::uint64_t>(cap)) + " a score may have.");
        throw SecurityError(std::string("the file is not read: ") + failure.what() + ".");
    }
    // The move picks the overload that deciphers in place; a plain argument would copy the whole
    // file.
    return TwoFishCipherStream::Decode(std::move(bytes), keys, "'" + path.filename().string() + "'", stop);
}

ScoreFileReader::Result ReadWhole(const std::filesystem::path& path, const KeyData& keys,
                                  const ScoreFileReader::Limits& limits, const kit::StopRequest* stop)
{
    // Must stay alive until ReadArchive returns, since the archive is read from inside this
    // buffer.
    const std::string plain = Decoded(path, keys, limits.fileBytes, stop);
    // Keeps the size subtraction below from wrapping round.
    if (plain.size() < ScoreFileWriter::kHeaderSize)
        throw SecurityError("the score file is too short to hold a score.");
    return ScoreFileReader::ReadArchive(plain.data() + ScoreFileWriter::kHeaderSize,
                                        plain.size() - ScoreFileWriter::kHeaderSize, limits, stop);
}

} // namespace

ScoreFileReader::Result ScoreFileReader::ReadFile(const std::filesystem::path& path, const KeyData& keys)
{
    return ReadFile(path, keys, Limits());
}

ScoreFileReader::Result ScoreFileReader::ReadFile(const std::filesystem::path& path, const KeyData& keys,
                                                  const Limits& limits)
{
    return ReadWhole(path, keys, limits, nullptr);
}

ScoreFileReader::Result ScoreFileReader::ReadFile(const std::filesystem::path& path, const KeyData& keys,
                                                  const Limits& limits, const kit::StopRequest& stop)
{
    return ReadWhole(path, keys, limits, &stop);
}

ScoreFileReader::Result ScoreFileReader::ReadArchive(const char* data, std::size_t size)
{
    return ReadArchive(data, size, Limits());
}

// Pages read before damage are returned along with problem, while passing a cap returns none.
// Callers therefore have to look at problem even when pages is filled.
ScoreFileReader::Result ScoreFileReader::ReadArchive(const char* data, std::size_t size, const Limits& limits,
                                                     const kit::StopRequest* stop)
{
    Result result;
    ArchivePtr reader = OpenReader(data, size, result.problem);
    if (!reader)
        return result;
    archive* a = reader.get();
    int entries = 0;
    qint64 pagesBytes = 0;
    for (;;) {
        kit::StopRequest::Check(stop);
        archive_entry* entry = nullptr;
        const int header = archive_read_next_header(a, &entry);
        if (header == ARCHIVE_EOF)
            break;
        // A warning (an odd header field) still leaves the entry readable.
        if (header != ARCHIVE_OK && header != ARCHIVE_WARN) {
            result.problem = ErrorText(a, "Failed to read the archive");
            break;
        }
        // Counts skipped entries too, so a flood of non-pages also reaches the cap. With a cap of
        // 3, the fourth header ends the reading.
        if (++entries > limits.entries) {
            result.pages.clear();
            result.problem = TooManyEntries(limits.entries);
            return result;
        }
        const char* rawPath = archive_entry_pathname(entry);
        if (!rawPath)
            continue;
        const QString path = QString::fromUtf8(rawPath);
        // The data of an entry passed over here is skipped by the next header call.
        if (!IsPagePath(path))
            continue;
        QByteArray png;
        // With a page cap of 10, a total cap of 25 and 20 bytes used, this page may take 5.
        const qint64 room = std::min(limits.pageBytes, limits.pagesBytes - pagesBytes);
        const EntryRead read = ReadEntryData(a, entry, path, limits, room, png, stop);
        if (read.refused)
            result.pages.clear();
        if (!read.problem.isEmpty()) {
            result.problem = read.problem;
            break;
        }
        pagesBytes += png.size();
        result.pages.append({PageNumber(path), std::move(png)});
    }
    // By number rather than name, so 2.png comes before 10.png. Equal numbers keep their archive
    // order, and pages without a usable number count as 0 and lead.
    std::stable_sort(result.pages.begin(), result.pages.end(),
                     [](const Page& a, const Page& b) { return a.number < b.number; });
    return result;
}

// Takes the digits directly before the last extension: "set3/page-012.png" gives 12 and "12b.png"
// gives 0. A number too big for int also gives 0.
int ScoreFileReader::PageNumber(const QString& path)
{
    static const QRegularExpression digits(QStringLiteral("(\\d+)(?=\\.\\w+$)"));
    const QRegularExpressionMatch match = digits.match(path);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const int number = match.captured(1).toInt(&ok, 10);
    return ok ? number : 0;
}

// Takes "a/1.png" but passes over "1.PNG" and "./1.png"; the dot is looked for only at the start
// of the whole path.
bool ScoreFileReader::IsPagePath(const QString& path)
{
    return !path.isEmpty() && path.endsWith(QLatin1String(".png"), Qt::CaseSensitive)
        && !path.startsWith(QLatin1Char('.'));
}

} // namespace kivo_sec
