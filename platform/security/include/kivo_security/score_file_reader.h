#pragma once

#include "kivo_security/key_data.h"

#include "kit/stop_request.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <filesystem>

namespace kivo_sec {

// Reads the pages of a score file (see ScoreFileWriter): the cipher stream
// decoded, its header skipped, the tar (plain or gzip-compressed) unpacked in
// memory. Entries ending in ".png" and not beginning with "." are pages,
// numbered by the digits right before the extension. The pages come back as
// their PNG bytes: decoding them is the viewer's business.
class ScoreFileReader
{
public:
    // Far above real scores (a page is some hundred KB of PNG), so that only
    // a planted file meets them, and within what the score view holds: the
    // pages stay in memory as PNG while the show is open, and the file is
    // held once more while it is read. PNG pages do not compress further:
    // the pages of a score file under its cap stay under the total.
    struct Limits
    {
        qint64 fileBytes = 256 * 1024 * 1024;
        qint64 pageBytes = 64 * 1024 * 1024;
        qint64 pagesBytes = 256 * 1024 * 1024;
        int entries = 10000;
    };

    struct Page
    {
        int number = 0;
        QByteArray png;
    };

    struct Result
    {
        // Sorted by page number.
        QList<Page> pages;
        // Why reading stopped early or never began; empty when the whole
        // archive was read. An archive past a cap keeps no pages.
        QString problem;
    };

    // Throws SecurityError when the file is past its cap, cannot be decoded
    // with the keys or is too short to hold a score; a damaged archive inside
    // a good cipher stream is a problem of the result instead.
    static Result ReadFile(const std::filesystem::path& path, const KeyData& keys);
    static Result ReadFile(const std::filesystem::path& path, const KeyData& keys, const Limits& limits);
    // The same, ended early with kit::StopRequest::Stopped once `stop` is
    // requested: between reads of the file, steps of its deciphering and
    // blocks of the archive.
    static Result ReadFile(const std::filesystem::path& path, const KeyData& keys, const Limits& limits,
                           const kit::StopRequest& stop);

    // The archive alone, without the header, held in memory.
    static Result ReadArchive(const char* data, std::size_t size);
    static Result ReadArchive(const char* data, std::size_t size, const Limits& limits,
                              const kit::StopRequest* stop = nullptr);

    // The digits right before the final extension; 0 when there are none.
    static int PageNumber(const QString& path);
    static bool IsPagePath(const QString& path);
};

} // namespace kivo_sec
