/*
 * Stands in for a sound card: a thread calls the render function once a period on the steady clock
 * and, while recording, measures each callback and searches its buffer for silence. Record and
 * Clear are called from the bench's thread. The flags are atomic but the figures are not, so they
 * may be cleared or read only when recording is off and the last callback has finished.
 */
#include "listening_output.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <iterator>

namespace bench {

bool ListeningOutput::Start(const std::string&, kivo::player::RenderFunction render)
{
    // Set before the thread exists, or its loop could end before the first block.
    running_ = true;
    thread_ = std::thread([this, render] {
        sched_param param{};
        param.sched_priority = 70;
        // Without permission the call fails and the thread goes on at normal priority; the flag
        // lets the report say which it was.
        realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        std::vector<float> buffer(frames * 2);
        const auto start = Wall::now();
        for (int64_t k = 0; running_; ++k) {
            // Counted from the start, so errors do not add up: block 3 is due at 32 ms. After a
            // hold-up the overdue blocks follow without sleeping until the thread has caught up.
            const auto due = start + std::chrono::nanoseconds(k * frames * 1'000'000'000LL / rate);
            std::this_thread::sleep_until(due);
            const auto t0 = Wall::now();
            render(buffer.data(), frames, rate, -1.0);
            const auto t1 = Wall::now();
            if (recording_)
                Measure(buffer, due, t0, t1);
        }
    });
    return true;
}

void ListeningOutput::Measure(const std::vector<float>& buffer, Wall::time_point due, Wall::time_point t0,
                              Wall::time_point t1)
{
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * frames / rate);
    callbackUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    blockTimes.push_back(due);
    misses += t1 > due + period;
    const double lateUs = std::chrono::duration<double, std::micro>(t0 - due).count();
    const double periodUs = std::chrono::duration<double, std::micro>(period).count();
    if (lateUs >= periodUs) {
        // Above 0 means the callback before this one was on time, so a new run of late ones
        // begins.
        if (sinceStall_ > 0) {
            // The first of a run: how long the device thread was held up.
            ++stalls;
            stallUs_ = lateUs;
            worstStallUs = std::max(worstStallUs, lateUs);
        }
        sinceStall_ = 0;
    } else {
        ++sinceStall_;
    }
    worstEndUs = std::max(worstEndUs, std::chrono::duration<double, std::micro>(t1 - due).count());
    // A dropout: a run of exact zeros inside a buffer while the stems sound,
    // counted from the first sound on (the start waits one latency, and
    // the silence before it is none).
    int zeros = 0, longest = 0;
    for (unsigned i = 0; expectSound_ && i < frames; ++i) {
        const bool zero = buffer[2 * i] == 0.0f;
        sounded_ = sounded_ || !zero;
        if (!sounded_)
            continue;
        zeros = zero ? zeros + 1 : 0;
        longest = std::max(longest, zeros);
        silentRun_ = zero ? silentRun_ + 1 : 0;
        longestSilence = std::max(longestSilence, silentRun_);
    }
    // 32 frames are 0.67 ms, longer than a sine passing through zero stays at exact zero. This run
    // starts again with each buffer, while silentRun_ carries over.
    if (longest >= 32) {
        ++dropouts;
        // The rows below compare the last hold-up with 1 to 4 periods: 25 ms passes 10.67 and
        // 21.33 but not 32, so it counts in the first two.
        lateDropouts += t0 >= due + period;
        // The ring runs dry while the device catches up, or just after.
        for (int k = 0; k < bufferRows; ++k)
            starvedDropouts[k] += sinceStall_ < 16 && stallUs_ >= (k + 1) * periodUs;
    }
    if (keep_)
        left.insert(left.end(), buffer.begin(), buffer.end());
}

void ListeningOutput::Stop()
{
    // The loop sees this after the block in hand, so the join can take about a period. Stopping an
    // output that never started does nothing.
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

void ListeningOutput::Record(bool on, bool sound, bool keep, double seconds)
{
    if (on) {
        // 60 s need 5625 blocks; the 16 more cover the time until recording is switched off.
        const size_t blocks = static_cast<size_t>(seconds * rate / frames) + 16;
        callbackUs.reserve(blocks);
        blockTimes.reserve(blocks);
        if (keep)
            left.reserve(blocks * frames * 2);
    }
    expectSound_ = sound;
    sounded_ = false;
    keep_ = keep;
    // Set last, so that the device thread finds the other settings in place when it begins to
    // measure.
    recording_ = on;
}

// Only while not recording.
void ListeningOutput::Clear()
{
    callbackUs.clear();
    blockTimes.clear();
    left.clear();
    dropouts = 0;
    lateDropouts = 0;
    std::fill(std::begin(starvedDropouts), std::end(starvedDropouts), 0L);
    stalls = 0;
    worstStallUs = 0;
    stallUs_ = 0;
    // Far above the 16 callbacks that tie a dropout to a hold-up, so a fresh recording blames none
    // on an earlier one.
    sinceStall_ = 1000;
    longestSilence = 0;
    silentRun_ = 0;
    misses = 0;
    worstEndUs = 0;
}

Wall::time_point ListeningOutput::Leaves(size_t i) const
{
    // A block is heard one period after its time: frame 600 is frame 88 of block 1 and leaves 600
    // frames, 12.5 ms, after that block's time.
    return blockTimes[i / frames] + std::chrono::nanoseconds((frames + i % frames) * 1'000'000'000LL / rate);
}

} // namespace bench
