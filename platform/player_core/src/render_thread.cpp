/*
 * Renders audio ahead of the device on a thread of its own and plays it from the device callbacks.
 * A posted snapshot waits in an atomic slot until Fill takes it, renders blocks into the ring and
 * the lanes, and passes the replaced snapshot back for the posting side to free. The main callback
 * copies from the ring, fades out stale frames, applies the master gain and wakes the render
 * thread. It also publishes the device rate and buffer size, without which Fill renders nothing.
 */
#include "render_thread.h"

#include "thread_priority.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace kivo::player {

namespace {
constexpr unsigned chunkFrames = 256;
// At 48000 Hz these 64 frames last about 1.3 ms.
constexpr int staleFadeFrames = 64;
// Below the device callback's own, above everything else of the process.
constexpr int renderPriority = 60;
constexpr unsigned minAheadPeriods = 2;
constexpr unsigned maxAheadPeriods = 6;
constexpr uint64_t calmSeconds = 60;
constexpr int64_t awaitLimitNs = 1'000'000'000; // a stuck disk: play on without the stems

int64_t SteadyNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}
} // namespace

RenderThread::RenderThread(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock))
{
    sem_init(&wake_, 0, 0);
    block_.resize(chunkFrames * 2);
    busBlocks_.resize(maxLanes * chunkFrames * 2);
    for (size_t k = 0; k < maxLanes; ++k)
        buses_[k] = busBlocks_.data() + k * chunkFrames * 2;
}

RenderThread::~RenderThread()
{
    // The render thread is joined first, so it can no longer exchange the pointers deleted below.
    Stop();
    sem_destroy(&wake_);
    delete pending_.exchange(nullptr);
    delete retired_.exchange(nullptr);
    delete toRetire_;
}

void RenderThread::Start()
{
    // The exchange makes a second Start without a Stop between them do nothing.
    if (running_.exchange(true))
        return;
    thread_ = std::thread([this] {
        RaiseThisThread(renderPriority);
        Run();
    });
}

void RenderThread::Stop()
{
    if (!running_.exchange(false))
        return;
    // Ends the timed wait at once; Run tests running_ again before it fills.
    sem_post(&wake_);
    if (thread_.joinable())
        thread_.join();
}

void RenderThread::SetSnapshot(AudioRenderer::Snapshot snapshot)
{
    auto* fresh = new AudioRenderer::Snapshot(std::move(snapshot));
    // Frees on the caller's thread what the render thread gave back. Each exchange moves ownership
    // whole, so one side alone deletes a snapshot.
    delete retired_.exchange(nullptr, std::memory_order_acq_rel);
    delete pending_.exchange(fresh, std::memory_order_acq_rel); // one never taken
    // After the snapshot is in place: Filled() must not see it counted early.
    posted_.fetch_add(1, std::memory_order_release);
    if (!wakePending_.exchange(true))
        sem_post(&wake_);
}

void RenderThread::TakeSnapshot()
{
    // A snapshot held back earlier goes first, once the slot has been emptied.
    if (toRetire_ && !retired_.load(std::memory_order_acquire)) {
        retired_.store(toRetire_, std::memory_order_release);
        toRetire_ = nullptr;
    }
    AudioRenderer::Snapshot* taken = pending_.exchange(nullptr, std::memory_order_acq_rel);
    if (!taken)
        return;
    AudioRenderer::Snapshot* old = current_.release();
    current_.reset(taken);
    if (!old)
        return;
    AudioRenderer::Snapshot* expected = nullptr;
    if (!toRetire_ && retired_.compare_exchange_strong(expected, old, std::memory_order_acq_rel))
        return;
    // The engine has not collected the last one yet.
    delete toRetire_;
    // One snapshot at most is held back; an older one still waiting was just freed on this thread.
    toRetire_ = old;
}

unsigned RenderThread::Target() const
{
    const unsigned frames = callbackFrames_.load(std::memory_order_relaxed);
    // Two periods of 480 frames give 960; two of 64 give 128, which is raised to one chunk of 256.
    // Half the ring is the upper bound.
    return std::clamp(aheadPeriods_.load(std::memory_order_relaxed) * frames, chunkFrames, ring_.Capacity() / 2);
}

int64_t RenderThread::LatencyNs() const
{
    const unsigned rate = rate_.load();
    if (rate == 0)
        return 0;
    // Queued frames, the buffer the device plays meanwhile, and the device's own.
    const unsigned frames = Target() + callbackFrames_.load() + deviceLatency_.load();
    // With a target of 960, a callback of 480 and no device latency, 1440 frames at 48000 Hz make
    // 30 ms.
    return static_cast<int64_t>(frames * 1e9 / rate);
}

bool RenderThread::Filled() const
{
    // Equal counts mean that a pass begun after the last post has finished.
    return rate_.load() != 0 && ring_.Queued() >= Target() && rendered_.load() == posted_.load();
}

int64_t RenderThread::HeardAt(uint64_t index, unsigned rate) const
{
    return timeline_.LeavesAt(index, rate) + static_cast<int64_t>(std::llround(deviceLatency_.load() * 1e9 / rate));
}

std::optional<int64_t> RenderThread::HeardAnchorNs(uint64_t generation) const
{
    const unsigned rate = rate_.load(std::memory_order_acquire);
    uint64_t before, after, placedGeneration, index;
    double seconds;
    bool placed;
    // Reads again while the sequence is odd (a write is under way) or has changed, so that the
    // four fields come from one Place.
    do {
        before = placeSequence_.load(std::memory_order_acquire);
        placed = placed_.load(std::memory_order_relaxed);
        placedGeneration = placeGeneration_.load(std::memory_order_relaxed);
        index = placeIndex_.load(std::memory_order_relaxed);
        seconds = placeSeconds_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        after = placeSequence_.load(std::memory_order_relaxed);
    } while (before != after || (before & 1));
    if (!placed || placedGeneration != generation || rate == 0)
        return std::nullopt;
    // If the placed frame is heard at 12.0 s and its placement is 2.5 s, the anchor is 9.5 s.
    return HeardAt(index, rate) - static_cast<int64_t>(std::llround(seconds * 1e9));
}

// The writing side of HeardAnchorNs's retry loop. Only the render thread calls it, so the sequence
// needs no atomic increment. The index is that of the next frame to be written, hence the call
// after the fill loop.
void RenderThread::Place()
{
    uint64_t generation = 0;
    double seconds = 0;
    const bool placed = renderer_.Placement(generation, seconds);
    const uint64_t sequence = placeSequence_.load(std::memory_order_relaxed);
    placeSequence_.store(sequence + 1, std::memory_order_relaxed);
    // Keeps the odd sequence ahead of the field stores for a reader that sees one of them.
    std::atomic_thread_fence(std::memory_order_release);
    placed_.store(placed, std::memory_order_relaxed);
    placeGeneration_.store(generation, std::memory_order_relaxed);
    placeIndex_.store(ring_.WriteIndex(), std::memory_order_relaxed);
    placeSeconds_.store(seconds, std::memory_order_relaxed);
    placeSequence_.store(sequence + 2, std::memory_order_release);
}

void RenderThread::Run()
{
    while (running_.load()) {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        // Wakes within 5 ms even without a post, which also retries a pass that returned early to
        // wait for the reader. The deadline is absolute, so an interrupted wait is not lengthened.
        deadline.tv_nsec += 5'000'000;
        // The nanoseconds must stay below one second, or the wait fails as invalid.
        if (deadline.tv_nsec >= 1'000'000'000) {
            deadline.tv_nsec -= 1'000'000'000;
            ++deadline.tv_sec;
        }
        while (sem_clockwait(&wake_, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
        }
        // Cleared before Fill, so a wake-up asked for during the pass posts again and is not lost.
        wakePending_.store(false);
        if (running_.load())
            Fill();
    }
}

void RenderThread::Fill()
{
    const unsigned rate = rate_.load(std::memory_order_acquire);
    // Read before the snapshot is taken: one posted in between may be rendered but is not counted
    // yet. The other order could count one that was never taken.
    const uint64_t seen = posted_.load(std::memory_order_acquire);
    TakeSnapshot();
    if (rate == 0 || !current_) {
        rendered_.store(seen, std::memory_order_release);
        return;
    }
    const AudioRenderer::Snapshot& snapshot = *current_;
    if (renderer_.Awaits(snapshot)) {
        // A new path: what the device has queued is dropped anyway, so its
        // first block may wait a moment for the reader, never longer.
        const int64_t now = SteadyNs();
        // The limit runs from the first pass that met this generation, not from each retry.
        if (awaited_ != snapshot.generation) {
            awaited_ = snapshot.generation;
            awaitedSinceNs_ = now;
        }
        if (now - awaitedSinceNs_ < awaitLimitNs)
            return;
    }
    if (rate != renderedRate_) {
        // A new device rate: what is queued is at the old one.
        renderedRate_ = rate;
        renderer_ = AudioRenderer();
        // Marks the queued frames as stale, so the callback fades them out.
        staleBefore_.store(ring_.WriteIndex(), std::memory_order_release);
    }
    // Makes one pass even when the ring is full enough, so that a new snapshot still reaches the
    // renderer, with a want of 0.
    bool first = true;
    const unsigned target = Target();
    while (ring_.Queued() < target || first) {
        // With a target of 960 and 600 queued, the blocks are 256 and then 104, if nothing is
        // played meanwhile.
        const unsigned want = std::min(chunkFrames, target > ring_.Queued() ? target - ring_.Queued() : 0u);
        const uint64_t at = ring_.WriteIndex();
        // One pass, one frame index for every output.
        const bool drop = renderer_.Render(snapshot, block_.data(), want, rate, HeardAt(at, rate), buses_.data(),
                                           maxLanes);
        // What was queued before this block belongs to the replaced path.
        if (drop)
            staleBefore_.store(at, std::memory_order_release);
        for (size_t k = 0; k < maxLanes; ++k)
            lanes_[k].Write(buses_[k], want, at);
        // Without this exit, first would stay true and the loop would spin until the device had
        // drained the ring.
        if (want == 0)
            break;
        ring_.Write(block_.data(), want);
        first = false;
    }
    Place();
    rendered_.store(seen, std::memory_order_release);
}

void RenderThread::AdaptAhead(unsigned got, unsigned count, unsigned rate)
{
    // Shortfalls before the first full callback are the start-up and do not count as underruns.
    if (!ringFilledOnce_) {
        // The ring is empty until the render thread has seen the device.
        ringFilledOnce_ = got == count;
        return;
    }
    const unsigned ahead = aheadPeriods_.load(std::memory_order_relaxed);
    if (got < count) {
        underruns_.fetch_add(1, std::memory_order_relaxed);
        framesSinceShort_ = 0;
        if (ahead < maxAheadPeriods)
            aheadPeriods_.store(ahead + 1, std::memory_order_relaxed);
        return;
    }
    framesSinceShort_ += count;
    // At 48000 Hz this takes over 2,880,000 frames without a shortfall, and each step down starts
    // the count anew. Going up takes a single short callback.
    if (framesSinceShort_ > calmSeconds * rate && ahead > minAheadPeriods) {
        aheadPeriods_.store(ahead - 1, std::memory_order_relaxed);
        framesSinceShort_ = 0;
    }
}

void RenderThread::Callback(float* frames, unsigned count, unsigned rate, double streamSeconds)
{
    const int64_t now = clock_->NowNs();
    // Taken before Read moves it: this is the stream index of frames[0], which the timeline and
    // the stale test below need.
    const uint64_t read = ring_.ReadIndex();
    const unsigned got = ring_.Read(frames, count);
    std::fill(frames + 2 * got, frames + 2 * count, 0.0f);
    AdaptAhead(got, count, rate);

    timeline_.Played(read, got, count, rate, now, streamSeconds);
    SeeCallbackFrames(count);
    if (rate_.load(std::memory_order_relaxed) != rate)
        rate_.store(rate, std::memory_order_release);

    // Frames of a replaced path: a short fade, then silence.
    const uint64_t stale = staleBefore_.load(std::memory_order_acquire);
    if (stale != staleSeen_) {
        staleSeen_ = stale;
        staleFade_ = staleFadeFrames;
    }
    for (unsigned i = 0; i < got && read + i < stale; ++i) {
        // The gain runs 64/64, 63/64 down to 1/64 and then stays 0. The counter is a member, so a
        // fade goes on into the next callback; frames from the stale index onwards are left alone.
        const float g = staleFade_ > 0 ? static_cast<float>(staleFade_--) / staleFadeFrames : 0.0f;
        frames[2 * i] *= g;
        frames[2 * i + 1] *= g;
    }

    const float master = master_.load(std::memory_order_relaxed);
    float peak = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Ramps from the last callback's gain and lands on the new one at the last frame: from 1
        // to 0 over 4 frames gives 0.75, 0.5, 0.25, 0.
        const float g = masterFrom_ + (master - masterFrom_) * (i + 1) / count;
        frames[2 * i] = std::clamp(frames[2 * i] * g, -1.0f, 1.0f);
        frames[2 * i + 1] = std::clamp(frames[2 * i + 1] * g, -1.0f, 1.0f);
        peak = std::max(peak, std::max(std::fabs(frames[2 * i]), std::fabs(frames[2 * i + 1])));
    }
    masterFrom_ = master;
    const int milli = static_cast<int>(peak * 1000.0f + 0.5f);
    int seenLevel = level_.load(std::memory_order_relaxed);
    // Keeps the highest peak until TakeLevel resets it; a failed exchange reloads seenLevel.
    while (milli > seenLevel && !level_.compare_exchange_weak(seenLevel, milli)) {
    }
    WakeUp();
}

void RenderThread::LaneCallback(size_t k, float* frames, unsigned count, unsigned rate, double streamSeconds)
{
    PathLane::Main main;
    main.rate = rate_.load(std::memory_order_acquire);
    // Until the main output has reported its rate, the lane gets no timeline or latency from it.
    if (main.rate != 0) {
        main.timeline = &timeline_;
        main.latencyNs = static_cast<int64_t>(std::llround(deviceLatency_.load() * 1e9 / main.rate));
    }
    main.staleBefore = staleBefore_.load(std::memory_order_acquire);
    main.master = master_.load(std::memory_order_relaxed);
    lanes_[k].Callback(frames, count, rate, streamSeconds, clock_->NowNs(), main);
    SeeCallbackFrames(count);
    WakeUp();
}

// The ring keeps ahead of the largest buffer any output takes at once.
void RenderThread::SeeCallbackFrames(unsigned count)
{
    // The size only grows. Main and lane callbacks both raise it, hence the exchange loop.
    unsigned seen = callbackFrames_.load(std::memory_order_relaxed);
    while (seen < count && !callbackFrames_.compare_exchange_weak(seen, count, std::memory_order_relaxed)) {
    }
}

void RenderThread::WakeUp()
{
    if (!wakePending_.exchange(true))
        sem_post(&wake_);
}

} // namespace kivo::player
