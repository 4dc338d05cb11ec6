#pragma once

#include <QList>
#include <QString>

#include <string>
#include <utility>

namespace kivo::qt {

// Reads the page images out of a score's tar archive held in memory (plain
// or gzip-compressed). Entries ending in ".png" and not beginning with "."
// are pages, numbered by the digits right before the extension.
class ScorePageReader
{
public:
    // Far above real scores (a page is some hundred KB of PNG), so that only
    // a planted archive meets them. PNG pages do not compress further: the
    // pages of a score file under its cap stay under the total.
    struct Limits
    {
        qint64 pageBytes = 64 * 1024 * 1024;
        qint64 pagesBytes = 512 * 1024 * 1024;
        int entries = 10000;
    };

    struct Result
    {
        // (page number, data URL), sorted by page number.
        QList<std::pair<int, QString>> pages;
        // Why reading stopped early or never began; empty when the whole
        // archive was read. An archive past a cap keeps no pages.
        QString problem;
    };

    static Result Read(const char* data, std::size_t size);
    static Result Read(const char* data, std::size_t size, const Limits& limits);

    // The digits right before the final extension; 0 when there are none.
    static int PageNumber(const QString& path);
    static bool IsPagePath(const QString& path);
    static QString DataUrl(const QByteArray& png);
};

} // namespace kivo::qt
