/*
 * Lets a fixed number of log lines through per interval and counts the others. An interval has no
 * fixed grid: it opens at the first Admit while none is open, and Flush closes it once its time is
 * up. Of twelve lines in one interval, five are written and seven are counted.
 */
#include "osc_log_limiter.h"

#include <QElapsedTimer>

namespace kivo::osc {

namespace {

qint64 MonotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

bool Printable(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x7f;
}

} // namespace

OscLogLimiter::OscLogLimiter(std::ostream& out, std::function<qint64()> nowMs)
    : out_(out), nowMs_(nowMs ? std::move(nowMs) : std::function<qint64()>(MonotonicMs))
{
}

bool OscLogLimiter::Admit()
{
    // An interval that has run out is closed first, so its count comes out before the line now
    // asked for.
    Flush();
    const qint64 now = nowMs_();
    if (!started_)
        StartInterval(now);
    if (written_ < kLinesPerInterval) {
        ++written_;
        return true;
    }
    ++held_;
    return false;
}

void OscLogLimiter::Write(const std::string& text)
{
    if (Admit())
        out_ << Shortened(text) << "\n";
}

bool OscLogLimiter::Flush()
{
    if (!started_)
        return false;
    const qint64 now = nowMs_();
    if (now - intervalStart_ < kIntervalMs)
        return held_ > 0;
    if (held_ > 0) {
        out_ << held_ << " more faulty OSC datagrams within " << kIntervalMs / 1000
             << " s were not logged one by one.\n";
        out_.flush();
    }
    // The next Admit opens a new interval and resets both counters.
    started_ = false;
    return false;
}

void OscLogLimiter::StartInterval(qint64 now)
{
    intervalStart_ = now;
    started_ = true;
    written_ = 0;
    held_ = 0;
}

std::string OscLogLimiter::Shortened(const std::string& text)
{
    std::string line;
    const std::size_t kept = std::min(text.size(), kMaxLineBytes);
    // The spare 32 bytes leave room for the length note added to a cut text.
    line.reserve(kept + 32);
    for (std::size_t i = 0; i < kept; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A newline becomes '?' as well, so one text stays one line.
        line += Printable(byte) ? text[i] : '?';
    }
    if (kept < text.size())
        line += "... (" + std::to_string(text.size()) + " bytes)";
    return line;
}

} // namespace kivo::osc
