#include "render_thread.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace kivo::player {

namespace {
constexpr unsigned chunkFrames = 256;
constexpr int staleFadeFrames = 64;
} // namespace

RenderThread::RenderThread(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock))
{
    sem_init(&wake_, 0, 0);
    block_.resize(chunkFrames * 2);
}

RenderThread::~RenderThread()
{
    Stop();
    sem_destroy(&wake_);
}

void RenderThread::Start()
{
    if (running_.exchange(true))
        return;
    thread_ = std::thread([this] { Run(); });
}

void RenderThread::Stop()
{
    if (!running_.exchange(false))
        return;
    sem_post(&wake_);
    if (thread_.joinable())
        thread_.join();
}

void RenderThread::SetSnapshot(AudioRenderer::Snapshot snapshot)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        snapshot_ = std::move(snapshot);
        posted_.fetch_add(1, std::memory_order_release);
    }
    if (!wakePending_.exchange(true))
        sem_post(&wake_);
}

unsigned RenderThread::Target() const
{
    const unsigned frames = callbackFrames_.load(std::memory_order_relaxed);
    return std::clamp(2 * frames, chunkFrames, ring_.Capacity() / 2);
}

int64_t RenderThread::LatencyNs() const
{
    const unsigned rate = rate_.load();
    if (rate == 0)
        return 0;
    // Queued frames, the buffer the device plays meanwhile, and the device's own.
    const unsigned frames = Target() + callbackFrames_.load() + deviceLatency_.load();
    return static_cast<int64_t>(frames * 1e9 / rate);
}

bool RenderThread::Filled() const
{
    return rate_.load() != 0 && ring_.Queued() >= Target() && rendered_.load() == posted_.load();
}

int64_t RenderThread::HeardAt(uint64_t index, unsigned rate) const
{
    uint64_t before, after, mapped;
    int64_t ns;
    do {
        before = mapSequence_.load(std::memory_order_acquire);
        mapped = mapIndex_.load(std::memory_order_relaxed);
        ns = mapNs_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        after = mapSequence_.load(std::memory_order_relaxed);
    } while (before != after || (before & 1));
    const double frames = static_cast<double>(static_cast<int64_t>(index - mapped)) + deviceLatency_.load();
    return ns + static_cast<int64_t>(std::llround(frames * 1e9 / rate));
}

void RenderThread::Run()
{
    while (running_.load()) {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_nsec += 5'000'000;
        if (deadline.tv_nsec >= 1'000'000'000) {
            deadline.tv_nsec -= 1'000'000'000;
            ++deadline.tv_sec;
        }
        while (sem_clockwait(&wake_, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
        }
        wakePending_.store(false);
        if (running_.load())
            Fill();
    }
}

void RenderThread::Fill()
{
    const unsigned rate = rate_.load(std::memory_order_acquire);
    AudioRenderer::Snapshot snapshot;
    uint64_t seen;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        snapshot = snapshot_;
        seen = posted_.load();
    }
    if (rate == 0) {
        rendered_.store(seen);
        return;
    }
    if (rate != renderedRate_) {
        // A new device rate: what is queued is at the old one.
        renderedRate_ = rate;
        renderer_ = AudioRenderer();
        staleBefore_.store(ring_.WriteIndex(), std::memory_order_release);
    }
    bool first = true;
    const unsigned target = Target();
    while (ring_.Queued() < target || first) {
        const unsigned want = std::min(chunkFrames, target > ring_.Queued() ? target - ring_.Queued() : 0u);
        const uint64_t at = ring_.WriteIndex();
        const bool drop = renderer_.Render(snapshot, block_.data(), want, rate, HeardAt(at, rate));
        if (drop)
            staleBefore_.store(at, std::memory_order_release);
        if (want == 0)
            break;
        ring_.Write(block_.data(), want);
        first = false;
    }
    rendered_.store(seen, std::memory_order_release);
}

void RenderThread::Callback(float* frames, unsigned count, unsigned rate)
{
    const int64_t now = clock_->NowNs();
    const uint64_t read = ring_.ReadIndex();
    const unsigned got = ring_.Read(frames, count);
    std::fill(frames + 2 * got, frames + 2 * count, 0.0f);
    if (got < count)
        underruns_.fetch_add(1, std::memory_order_relaxed);

    // The next frame of the ring is heard when this buffer has played.
    const uint64_t sequence = mapSequence_.load(std::memory_order_relaxed);
    mapSequence_.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    mapIndex_.store(read + got, std::memory_order_relaxed);
    mapNs_.store(now + static_cast<int64_t>(count) * 1'000'000'000LL / rate, std::memory_order_relaxed);
    mapSequence_.store(sequence + 2, std::memory_order_release);
    if (callbackFrames_.load(std::memory_order_relaxed) < count)
        callbackFrames_.store(count, std::memory_order_relaxed);
    if (rate_.load(std::memory_order_relaxed) != rate)
        rate_.store(rate, std::memory_order_release);

    // Frames of a replaced path: a short fade, then silence.
    const uint64_t stale = staleBefore_.load(std::memory_order_acquire);
    if (stale != staleSeen_) {
        staleSeen_ = stale;
        staleFade_ = staleFadeFrames;
    }
    for (unsigned i = 0; i < got && read + i < stale; ++i) {
        const float g = staleFade_ > 0 ? static_cast<float>(staleFade_--) / staleFadeFrames : 0.0f;
        frames[2 * i] *= g;
        frames[2 * i + 1] *= g;
    }

    const float master = master_.load(std::memory_order_relaxed);
    float peak = 0;
    for (unsigned i = 0; i < count; ++i) {
        const float g = masterFrom_ + (master - masterFrom_) * (i + 1) / count;
        frames[2 * i] = std::clamp(frames[2 * i] * g, -1.0f, 1.0f);
        frames[2 * i + 1] = std::clamp(frames[2 * i + 1] * g, -1.0f, 1.0f);
        peak = std::max(peak, std::max(std::fabs(frames[2 * i]), std::fabs(frames[2 * i + 1])));
    }
    masterFrom_ = master;
    const int milli = static_cast<int>(peak * 1000.0f + 0.5f);
    int seenLevel = level_.load(std::memory_order_relaxed);
    while (milli > seenLevel && !level_.compare_exchange_weak(seenLevel, milli)) {
    }
    if (!wakePending_.exchange(true))
        sem_post(&wake_);
}

} // namespace kivo::player
