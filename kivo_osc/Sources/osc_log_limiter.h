#pragma once

#include <QtGlobal>

#include <functional>
#include <iostream>
#include <string>

namespace kivo::osc {

// Keeps what a flood of faulty datagrams writes to the log small: the first
// few lines of an interval go out, the rest are only counted, and one line
// gives their count once the interval is over. Each line is cut short and
// shows no control or non-ASCII bytes. One thread.
class OscLogLimiter
{
public:
    static constexpr int kLinesPerInterval = 5;
    static constexpr qint64 kIntervalMs = 10000;
    static constexpr std::size_t kMaxLineBytes = 160;

    // nowMs gives a steady time in milliseconds (the monotonic clock when empty).
    explicit OscLogLimiter(std::ostream& out = std::cerr, std::function<qint64()> nowMs = {});

    // Whether a line may go out now; one that may not is counted.
    bool Admit();
    // Writes text as one line when Admit lets it.
    void Write(const std::string& text);
    // Writes the count of the lines held back once their interval is over;
    // true while some are still held back.
    bool Flush();

    // text as it may stand in a log line.
    static std::string Shortened(const std::string& text);

private:
    void StartInterval(qint64 now);

    std::ostream& out_;
    std::function<qint64()> nowMs_;
    qint64 intervalStart_ = 0;
    bool started_ = false;
    int written_ = 0;
    long long held_ = 0;
};

} // namespace kivo::osc
