#include "render/render_thread.h"

#include "devices/thread_priority.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <iostream>
#include <string>

namespace kivo::player {

namespace {
constexpr unsigned chunkFrames = ChunkRenderer::chunkFrames;
constexpr int staleFadeFrames = 64;
// Below the device callback's own, above everything else of the process.
constexpr int renderPriority = 60;
// Queued ahead of the device by a render thread at normal priority: one
// that wakes up to 100 ms late on a loaded desktop, and the callback that
// falls due meanwhile, find the ring still playing. Within what a path
// lane's ring holds twice over. At real-time priority, with the machine
// loaded to its core count by threads at normal priority, it woke 8 to 12 ms
// late at worst, 34 to 100 ms where other processes' real-time threads shared
// the cores: the lead and a callback (32 ms) left little room. A change
// of the mix, the tempo or the pitch is heard after what is queued, within
// 60 ms: that bounds the depth at real-time priority.
constexpr double depthSeconds = 0.115;
constexpr double realTimeDepthSeconds = 0.048;
constexpr unsigned maxDepthFrames = 7680;
// A device thread whose core was taken came back up to 105 ms late on a
// loaded machine, while the render thread ran on: the buffers it owes are
// rendered ahead, for a hold-up up to this long. One away for longer stopped.
constexpr int64_t owedNs = 150'000'000;
// Late callbacks in a row that caught nothing up, before the device counts
// as playing on from where it came back; later than this for longer than a
// device's catching up takes, it slipped (less is drift, or the placement
// moving with a sound server's late wake-ups under load: skipping those
// made jumps of a few ms every few beats); and the most it is skipped
// ahead by.
constexpr unsigned steadyLateCallbacks = 3;
constexpr int64_t slipNs = 15'000'000;
constexpr int64_t settleNs = 100'000'000;
constexpr int64_t maxBehindFrames = 1 << 24;
// Held up this long, the device thread (a sound server's client thread) did
// not get the processor: said once in the log. A server that asks for its
// buffers in bursts comes some 50 ms late each time.
constexpr int64_t starvedNs = 100'000'000;
constexpr int64_t stoppedNs = 1'000'000'000;
constexpr unsigned minAheadPeriods = 2;
constexpr unsigned maxAheadPeriods = 6;
constexpr uint64_t calmSeconds = 60;
constexpr int64_t awaitLimitNs = 1'000'000'000; // a stuck disk: play on without the stems
// At rest the ring holds as much silence beyond its depth as a path lane's
// ring takes with a new path's frames behind it: the fewer top-ups, the
// fewer wakes of a stopped player.
constexpr unsigned restExtraFrames = 16384;
constexpr unsigned laneRingFrames = 16384;
// The device's callbacks wake the thread; it looks on its own soon while a
// path waits for the reader, now and then while one plays, seldom at rest.
constexpr int64_t holdWaitNs = 5'000'000;
constexpr int64_t playWaitNs = 20'000'000;
constexpr int64_t restWaitNs = 200'000'000;
// A device that takes its buffers in bursts (ten at a time, a tenth of a
// second apart) leaves most level takes with no callback since the last:
// the meter keeps the last burst's level for that long, not a flicker to 0.
constexpr int64_t levelHoldNs = 250'000'000;

int64_t SteadyNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

void KeepWorst(std::atomic<int64_t>& worst, int64_t ns)
{
    int64_t seen = worst.load(std::memory_order_relaxed);
    while (ns > seen && !worst.compare_exchange_weak(seen, ns, std::memory_order_relaxed)) {
    }
}
} // namespace

RenderThread::RenderThread(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock))
    , chunks_({ring_, lanes_, timeline_, deviceLatency_}, MakeRenderer())
{
    sem_init(&wake_, 0, 0);
    StockRenderer();
}

RenderThread::~RenderThread()
{
    Stop();
    sem_destroy(&wake_);
    delete pending_.exchange(nullptr);
    delete retired_.exchange(nullptr);
    delete toRetire_;
}

void RenderThread::Start()
{
    if (running_.exchange(true))
        return;
    pool_.Start();
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "kivo-render");
        std::string refusal;
        realTime_ = RaiseThisThread(renderPriority, &refusal) == ThreadPriority::RealTime;
        const double seconds = realTime_ ? realTimeDepthSeconds : depthSeconds;
        const std::string depth = std::to_string(std::lround(seconds * 1000)) + " ms queued ahead";
        // One write, so that another thread's line cannot land inside it.
        const std::string line = realTime_ ? "Audio: render thread at real-time priority, " + depth + "\n"
                                           : "Audio: render thread at normal priority, " + depth + ": " + refusal + "\n";
        std::cerr << line << std::flush;
        Run();
    });
}

void RenderThread::Stop()
{
    if (!running_.exchange(false))
        return;
    sem_post(&wake_);
    if (thread_.joinable())
        thread_.join();
    pool_.Stop();
}

std::shared_ptr<AudioRenderer> RenderThread::MakeRenderer()
{
    auto renderer = std::make_shared<AudioRenderer>();
    renderer->Attach(&pool_, &releases_);
    return renderer;
}

void RenderThread::StockRenderer()
{
    if (spareReady_.load(std::memory_order_acquire))
        return;
    spareRenderer_ = MakeRenderer();
    spareReady_.store(true, std::memory_order_release);
}

bool RenderThread::RenewRenderer(unsigned rate)
{
    // A new device rate: the renderer starts afresh, what is queued is at
    // the old one. The first rate finds the renderer as it was made.
    if (chunks_.RenderedRate() != 0) {
        if (!spareReady_.load(std::memory_order_acquire))
            return false; // until the engine's next snapshot brings one
        releases_.Put(chunks_.Replace(std::move(spareRenderer_))); // freed elsewhere, with what it held
        spareReady_.store(false, std::memory_order_release);
    }
    chunks_.Restart(rate);
    return true;
}

std::array<std::unique_ptr<AudioRenderer::Snapshot>, 2> RenderThread::SetSnapshot(AudioRenderer::Snapshot snapshot)
{
    StockRenderer();
    // A path that starts stretched finds its stretcher made.
    const StretchSettings cue = AudioRenderer::CueSettings(snapshot);
    if (!cue.Plain() && rate_.load() != 0 && snapshot.generation != stockedGeneration_) {
        stockedGeneration_ = snapshot.generation;
        pool_.Stock(rate_.load(), cue.timeRatio, cue.pitchScale);
    }
    std::array<std::unique_ptr<AudioRenderer::Snapshot>, 2> done;
    done[0].reset(retired_.exchange(nullptr, std::memory_order_acq_rel));
    // The engine's every wake while playing hands over its state: one that
    // changes nothing neither wakes the thread nor is rendered anew. It is
    // freed here: its parts are the last one's, which the thread still holds
    // (a run-on's short route aside), so it frees no stems, and the reader
    // is not woken to free it.
    SnapshotKey key(snapshot);
    if (key == postedKey_)
        return done;
    postedKey_ = std::move(key);
    auto* fresh = new AudioRenderer::Snapshot(std::move(snapshot));
    done[1].reset(pending_.exchange(fresh, std::memory_order_acq_rel)); // one never taken
    // After the snapshot is in place: Filled() must not see it counted early.
    posted_.fetch_add(1, std::memory_order_release);
    if (!wakePending_.exchange(true)) {
        wakes.fetch_add(1, std::memory_order_relaxed);
        sem_post(&wake_);
    }
    return done;
}

bool RenderThread::TakeSnapshot()
{
    if (toRetire_ && !retired_.load(std::memory_order_acquire)) {
        retired_.store(toRetire_, std::memory_order_release);
        toRetire_ = nullptr;
    }
    AudioRenderer::Snapshot* taken = pending_.exchange(nullptr, std::memory_order_acq_rel);
    if (!taken)
        return false;
    AudioRenderer::Snapshot* old = current_.release();
    current_.reset(taken);
    if (!old)
        return true;
    // The engine may have collected the last one since this pass began.
    AudioRenderer::Snapshot* expected = nullptr;
    if (toRetire_ && retired_.compare_exchange_strong(expected, toRetire_, std::memory_order_acq_rel))
        toRetire_ = nullptr;
    expected = nullptr;
    if (!toRetire_ && retired_.compare_exchange_strong(expected, old, std::memory_order_acq_rel))
        return true;
    // The engine has not collected the last one yet.
    delete toRetire_;
    toRetire_ = old;
    return true;
}

// The largest buffer any output takes, or the main device's largest burst
// of buffers taken one after another.
unsigned RenderThread::TakenAtOnce() const
{
    return std::max(callbackFrames_.load(std::memory_order_relaxed), burst_.Frames());
}

unsigned RenderThread::Lead() const
{
    const unsigned frames = TakenAtOnce();
    return std::clamp(aheadPeriods_.load(std::memory_order_relaxed) * frames, chunkFrames, ring_.Capacity() / 8);
}

unsigned RenderThread::Depth() const
{
    const unsigned frames = TakenAtOnce();
    const double seconds = realTime_ ? realTimeDepthSeconds : depthSeconds;
    const auto base = static_cast<unsigned>(std::min<double>(maxDepthFrames, seconds * rate_.load()));
    return std::min(std::max(base, Lead() + frames), ring_.Capacity() / 4);
}

// Frames the device thread owes for the buffers it missed, up to a limit.
unsigned RenderThread::Owed() const
{
    const unsigned rate = rate_.load(std::memory_order_relaxed);
    return schedule_.Owed(clock_->NowNs(), rate, owedNs);
}

// While playing, the callbacks wake the thread; once the device is held
// up, it looks often, to render what the device will owe. Not so once the
// device owes all it may: it stopped for good.
int64_t RenderThread::PlayWaitNs() const
{
    const int64_t now = clock_->NowNs();
    const int64_t held = schedule_.HeldNs(now);
    if (held > owedNs)
        return playWaitNs;
    if (held > 0)
        return holdWaitNs;
    const int64_t heldFrom = schedule_.HeldFromNs();
    return heldFrom == 0 ? playWaitNs : std::clamp<int64_t>(heldFrom - now, 1'000'000, playWaitNs);
}

int64_t RenderThread::LatencyNs() const
{
    const unsigned rate = rate_.load();
    if (rate == 0)
        return 0;
    // Queued frames, the buffer the device plays meanwhile, and the device's own.
    const unsigned frames = Lead() + callbackFrames_.load() + deviceLatency_.load();
    return static_cast<int64_t>(frames * 1e9 / rate);
}

bool RenderThread::Filled() const
{
    if (clock_->HoldsRenderThread())
        return true; // the output plays on without it
    return rate_.load() != 0 && chunks_.Ahead() >= Depth() && rendered_.load() == posted_.load();
}

std::optional<int64_t> RenderThread::HeardAnchorNs(uint64_t generation) const
{
    return chunks_.HeardAnchorNs(generation, rate_.load(std::memory_order_acquire));
}

void RenderThread::Run()
{
    while (running_.load()) {
        const int64_t wait = resting_.load(std::memory_order_relaxed) ? restWaitNs : holding_ ? holdWaitNs : PlayWaitNs();
        const int64_t until = SteadyNs() + wait;
        timespec deadline{};
        deadline.tv_sec = until / 1'000'000'000;
        deadline.tv_nsec = until % 1'000'000'000;
        while (sem_clockwait(&wake_, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
        }
        wakePending_.store(false);
        const int64_t woke = SteadyNs();
        const int64_t asked = wakeAskedNs_.exchange(0, std::memory_order_relaxed);
        if (asked > 0)
            KeepWorst(worstWakeNs, woke - asked);
        // The callback may be rendering what this thread was late for: its
        // next call wakes the thread again.
        if (running_.load() && !clock_->HoldsRenderThread() && chunks_.Hold()) {
            if (aroundPass)
                aroundPass(true);
            Fill();
            if (aroundPass)
                aroundPass(false);
            chunks_.Let();
            KeepWorst(worstPassNs, SteadyNs() - woke);
        }
        TellHeldUp();
    }
}

// Once: the output's thread was held up, with how long and how often.
void RenderThread::TellHeldUp()
{
    if (heldUpTold_ || heldUps_.load(std::memory_order_relaxed) == 0)
        return;
    heldUpTold_ = true;
    const int64_t worst = worstHeldNs_.load(std::memory_order_relaxed);
    const int64_t into = firstHeldNs_.load(std::memory_order_relaxed);
    const std::string line = "Audio: the output's thread was held up " + std::to_string(std::lround(worst / 1e6))
        + " ms, " + std::to_string(std::lround(into / 1e9)) + " s after the output started (it did not get the "
        + "processor in time; on a sound server, its client thread starved): the music goes on where the clock says\n";
    std::cerr << line << std::flush;
}

void RenderThread::Fill()
{
    passes.fetch_add(1, std::memory_order_relaxed);
    const unsigned rate = rate_.load(std::memory_order_acquire);
    const uint64_t seen = posted_.load(std::memory_order_acquire);
    const bool taken = TakeSnapshot();
    if (rate == 0 || !current_) {
        rendered_.store(seen, std::memory_order_release);
        return;
    }
    if (!taken && rate == chunks_.RenderedRate() && resting_.load(std::memory_order_relaxed)) {
        chunks_.TopUpSilence(RestDepth());
        rendered_.store(seen, std::memory_order_release);
        return;
    }
    const AudioRenderer::Snapshot& snapshot = *current_;
    holding_ = HoldForReader(snapshot) || HoldForStretcher();
    if (holding_) {
        // Not at rest: the callbacks wake the thread until the path starts.
        resting_.store(false, std::memory_order_relaxed);
        return;
    }
    if (rate != chunks_.RenderedRate() && !RenewRenderer(rate))
        return;
    // A new path goes in behind the lead, so that it is heard soon whatever
    // the depth; the callback skips what was queued after that.
    const bool replaces = snapshot.generation != chunks_.RenderedGeneration() && !snapshot.smooth;
    const uint64_t skipFrom = std::min(ring_.WriteIndex(), ring_.ReadIndex() + Lead());
    const unsigned depth = Depth() + Owed();
    unsigned ahead = replaces ? static_cast<unsigned>(skipFrom - std::min(skipFrom, ring_.ReadIndex())) : chunks_.Ahead();
    if (replaces) {
        // What the renderer placed after the lead goes unheard as well: sound
        // effects, which keep their place over a pause, rewind over it too.
        const uint64_t skipped = ring_.WriteIndex() - skipFrom;
        current_->changedNs -= static_cast<int64_t>(std::llround(skipped * 1e9 / rate));
    }
    bool first = true;
    while (ahead < depth || first) {
        if (!first && chunks_.Wanted())
            break; // the callback renders what it lacks itself
        const unsigned want = std::min({chunkFrames, depth > ahead ? depth - ahead : 0u, ring_.Space()});
        chunks_.RenderChunk(snapshot, want, rate, first && replaces, skipFrom);
        first = false;
        if (want == 0)
            break;
        ahead = chunks_.Ahead();
    }
    const bool rest = !snapshot.advancing && chunks_.Renderer().Quiet() && chunks_.LastSilent();
    resting_.store(rest, std::memory_order_relaxed);
    if (rest)
        chunks_.TopUpSilence(RestDepth());
    chunks_.Place();
    rendered_.store(seen, std::memory_order_release);
}

// Deep enough that the device's callbacks run many times between passes;
// a new path still goes in behind the lead.
unsigned RenderThread::RestDepth() const
{
    const unsigned depth = Depth();
    const unsigned room = laneRingFrames > 2 * depth ? laneRingFrames - 2 * depth : 0;
    return std::min(depth + std::min(restExtraFrames, room), ring_.Capacity() / 2);
}

// At rest the callbacks wake the thread only once the silence runs low.
bool RenderThread::WantsWake() const
{
    return !resting_.load(std::memory_order_relaxed) || chunks_.Ahead() < Depth() + callbackFrames_.load(std::memory_order_relaxed);
}

// A new path whose first stem chunks are not decoded yet waits for the
// reader while the device plays what is queued, never longer: once that has
// run down to the lead (or the disk is stuck), it goes on without them.
bool RenderThread::HoldForReader(const AudioRenderer::Snapshot& snapshot)
{
    if (!chunks_.Renderer().Awaits(snapshot))
        return false;
    const uint64_t demanded = demanded_.load(std::memory_order_relaxed);
    const int64_t now = SteadyNs();
    if (awaited_ != snapshot.generation) {
        awaited_ = snapshot.generation;
        awaitedSinceNs_ = now;
        const unsigned ahead = chunks_.Ahead();
        const unsigned lead = Lead();
        awaitDemand_ = demanded + (ahead > lead ? ahead - lead : 0);
    }
    return now - awaitedSinceNs_ < awaitLimitNs && demanded <= awaitDemand_;
}

// A stretched lane that found no stretcher made waits for the pool's thread
// the same way, rather than play on silent: that thread is not real-time.
bool RenderThread::HoldForStretcher()
{
    if (!chunks_.Renderer().AwaitsStretcher()) {
        stretcherAwaited_ = false;
        return false;
    }
    const uint64_t demanded = demanded_.load(std::memory_order_relaxed);
    const int64_t now = SteadyNs();
    if (!stretcherAwaited_) {
        stretcherAwaited_ = true;
        stretcherSinceNs_ = now;
        const unsigned ahead = chunks_.Ahead();
        const unsigned lead = Lead();
        stretcherDemand_ = demanded + (ahead > lead ? ahead - lead : 0);
    }
    return now - stretcherSinceNs_ < awaitLimitNs && demanded <= stretcherDemand_;
}

void RenderThread::AdaptAhead(unsigned got, unsigned count, unsigned rate)
{
    if (!ringFilledOnce_) {
        // The ring is empty until the render thread has seen the device.
        ringFilledOnce_ = got == count;
        return;
    }
    const unsigned ahead = aheadPeriods_.load(std::memory_order_relaxed);
    if (got < count) {
        underruns_.fetch_add(1, std::memory_order_relaxed);
        shortCallbacks.fetch_add(1, std::memory_order_relaxed);
        framesSinceShort_ = 0;
        if (ahead < maxAheadPeriods)
            aheadPeriods_.store(ahead + 1, std::memory_order_relaxed);
        return;
    }
    framesSinceShort_ += count;
    if (framesSinceShort_ > calmSeconds * rate && ahead > minAheadPeriods) {
        aheadPeriods_.store(ahead - 1, std::memory_order_relaxed);
        framesSinceShort_ = 0;
    }
}

// Frames of a replaced path: a short fade, then silence.
void RenderThread::SilenceStale(float* frames, unsigned count, uint64_t read, uint64_t stale)
{
    for (unsigned i = 0; i < count && read + i < stale; ++i) {
        const float g = staleFade_ > 0 ? static_cast<float>(staleFade_--) / staleFadeFrames : 0.0f;
        frames[2 * i] *= g;
        frames[2 * i + 1] *= g;
    }
}

// Copies up to count frames from the ring, skipping the frames a new path
// replaced once the lead before it has played.
unsigned RenderThread::Take(float* frames, unsigned count)
{
    const uint64_t stale = chunks_.StaleBefore();
    if (stale != staleSeen_) {
        staleSeen_ = stale;
        staleFade_ = staleFadeFrames;
        skipAt_ = chunks_.SkipFrom();
        skipPending_ = skipAt_ < stale;
    }
    unsigned got = 0;
    if (skipPending_) {
        const uint64_t read = ring_.ReadIndex();
        const auto before = static_cast<unsigned>(skipAt_ > read ? std::min<uint64_t>(skipAt_ - read, count) : 0);
        got = ring_.Read(frames, before);
        SilenceStale(frames, got, read, stale);
        if (ring_.ReadIndex() < skipAt_)
            return got; // the ring ran short before the skip
        const uint64_t at = ring_.ReadIndex();
        if (stale > at)
            ring_.Skip(static_cast<unsigned>(stale - at));
        skipPending_ = false;
    }
    if (got == 0 && shed_ > 0 && stale <= ring_.ReadIndex())
        return Shed(frames, count);
    shed_ = 0;
    const uint64_t read = ring_.ReadIndex();
    const unsigned more = ring_.Read(frames + 2 * got, count - got);
    SilenceStale(frames + 2 * got, more, read, stale);
    return got + more;
}

// Passes over frames queued beyond the depth, crossfading from the ones
// before them into the ones after.
unsigned RenderThread::Shed(float* frames, unsigned count)
{
    const unsigned fade = std::min<unsigned>({count, static_cast<unsigned>(shedFade_.size() / 2), shed_});
    const unsigned from = ring_.Read(shedFade_.data(), fade);
    ring_.Skip(shed_ - from);
    shed_ = 0;
    const unsigned got = ring_.Read(frames, count);
    for (unsigned i = 0; i < std::min(from, got); ++i) {
        const float w = static_cast<float>(i + 1) / static_cast<float>(from + 1);
        frames[2 * i] = shedFade_[2 * i] * (1 - w) + frames[2 * i] * w;
        frames[2 * i + 1] = shedFade_[2 * i + 1] * (1 - w) + frames[2 * i + 1] * w;
    }
    return got;
}

void RenderThread::NoteHeldUp(int64_t nowNs, unsigned count, unsigned rate)
{
    if (playedFromNs_ == 0)
        playedFromNs_ = nowNs;
    // Held up counts from two buffers late.
    const int64_t held = schedule_.HeldNs(nowNs) + 2 * static_cast<int64_t>(count) * 1'000'000'000LL / std::max(rate, 1u);
    // Later than a second the device stopped and starts over (a stream
    // that opens or is moved), no thread that starved.
    if (schedule_.HeldNs(nowNs) == 0 || held < starvedNs || held > stoppedNs)
        return;
    if (heldUps_.fetch_add(1, std::memory_order_relaxed) == 0)
        firstHeldNs_.store(nowNs - playedFromNs_, std::memory_order_relaxed);
    KeepWorst(worstHeldNs_, held);
}

// How much later than the grid the device plays the ring's next frame: the
// placement of the ring's frames as it was while the device kept time,
// which a late device does not move.
int64_t RenderThread::LateNs(int64_t nowNs, unsigned rate) const
{
    if (!gridSet_ || rate != gridRate_)
        return 0;
    const auto frames = static_cast<double>(static_cast<int64_t>(ring_.ReadIndex() - gridIndex_));
    return nowNs - gridNs_ - static_cast<int64_t>(std::llround(frames * 1e9 / rate));
}

// Frames the device fell behind the grid and will not catch up: back after
// a hold-up longer than it may owe, or late by as much in three callbacks in
// a row, each a whole buffer after the last (it
// ran dry and plays on from where it came back); or late by more than a
// little all through a tenth of a second and more (it caught up only in
// part, as a sound server's client that was held up longer than the
// server's buffer). 0 while on time, and while it may be catching up
// (callbacks one after another, each less late: the buffers it missed are
// played in turn).
unsigned RenderThread::Behind(int64_t nowNs, unsigned count, unsigned rate)
{
    const int64_t late = LateNs(nowNs, rate);
    const int64_t period = static_cast<int64_t>(count) * 1'000'000'000LL / rate;
    const bool isLate = late > 2 * period;
    lateRun_ = isLate && late > lateNs_ - period / 2 ? lateRun_ + 1 : 0;
    lateNs_ = late;
    lates_[latesSeen_++ % lates_.size()] = {late, nowNs, count};
    int64_t least = late;
    int64_t oldestNs = nowNs;
    uint64_t taken = 0;
    unsigned oldestCount = 0;
    for (size_t i = 0; i < std::min<size_t>(latesSeen_, lates_.size()); ++i) {
        least = std::min(least, lates_[i].late);
        taken += lates_[i].count;
        if (lates_[i].nowNs <= oldestNs) {
            oldestNs = lates_[i].nowNs;
            oldestCount = lates_[i].count;
        }
    }
    // Only a device that plays at its pace again slipped: one that takes
    // less than its frames' time is held up still.
    const int64_t span = nowNs - oldestNs;
    const bool paced = static_cast<double>(taken - oldestCount) >= 0.9 * static_cast<double>(span) * rate * 1e-9;
    const bool slipped = latesSeen_ >= lates_.size() && span >= settleNs && paced && least > slipNs;
    // Back after a hold-up longer than it may owe: it ran dry meanwhile.
    const bool stopped = late - 2 * period > owedNs;
    if (isLate && (stopped || lateRun_ >= steadyLateCallbacks))
        return static_cast<unsigned>(std::min<int64_t>(late * rate / 1'000'000'000LL, maxBehindFrames));
    if (slipped)
        return static_cast<unsigned>(std::min<int64_t>(least * rate / 1'000'000'000LL, maxBehindFrames));
    return 0;
}

// After the callback: the grid follows the device's placement while the
// device keeps time (its drift, its earliest callbacks), and from where the
// frames it was behind by were passed over.
void RenderThread::FollowGrid(bool skipped, unsigned rate)
{
    if (gridSet_ && rate == gridRate_ && !skipped && lateNs_ > slipNs)
        return;
    gridIndex_ = ring_.ReadIndex();
    gridNs_ = timeline_.LeavesAt(gridIndex_, rate);
    gridRate_ = rate;
    gridSet_ = gridNs_ != 0;
    if (skipped)
        latesSeen_ = 0;
}

// The ring's frames the device is behind by are passed over, and what the
// ring lacks of them the renderer skips, so that what plays next is what
// the clock says; false while the render thread holds the renderer.
bool RenderThread::SkipBehind(unsigned frames, unsigned rate)
{
    if (!chunks_.Hold())
        return false;
    const unsigned ahead = chunks_.Ahead();
    shed_ = std::min(frames, ahead);
    if (frames > ahead && current_ && !holding_ && !resting_.load(std::memory_order_relaxed))
        chunks_.Renderer().SkipAhead(static_cast<double>(frames - ahead) / rate);
    chunks_.Let();
    schedule_.Rebase();
    lateRun_ = 0;
    return true;
}

void RenderThread::Callback(float* frames, unsigned count, unsigned rate, double streamSeconds)
{
    const int64_t now = clock_->NowNs();
    NoteHeldUp(now, count, rate);
    const unsigned behind = Behind(now, count, rate);
    const bool skipped = behind > 0 && SkipBehind(behind, rate);
    schedule_.Called(now, count, rate);
    burst_.Called(now, count, rate);
    demanded_.fetch_add(count, std::memory_order_relaxed);
    if (rate_.load(std::memory_order_relaxed) == rate)
        chunks_.RenderLate(count + shed_, rate, current_, holding_, resting_);
    const unsigned got = Take(frames, count);
    std::fill(frames + 2 * got, frames + 2 * count, 0.0f);
    burst_.Took(got, count);
    AdaptAhead(got, count, rate);

    timeline_.Played(ring_.ReadIndex() - got, got, count, rate, now, streamSeconds);
    FollowGrid(skipped, rate);
    SeeCallbackFrames(count);
    if (rate_.load(std::memory_order_relaxed) != rate)
        rate_.store(rate, std::memory_order_release);

    const float master = master_.load(std::memory_order_relaxed);
    for (unsigned i = 0; i < count; ++i) {
        const float g = masterFrom_ + (master - masterFrom_) * (i + 1) / count;
        frames[2 * i] *= g;
        frames[2 * i + 1] *= g;
    }
    masterFrom_ = master;
    limiter_.Process(frames, count, rate);
    float peak = 0;
    for (unsigned i = 0; i < 2 * count; ++i)
        peak = std::max(peak, std::fabs(frames[i]));
    const int milli = static_cast<int>(peak * 1000.0f + 0.5f);
    int seenLevel = level_.load(std::memory_order_relaxed);
    while (milli > seenLevel && !level_.compare_exchange_weak(seenLevel, milli)) {
    }
    if (WantsWake())
        WakeUp();
}

void RenderThread::LaneCallback(size_t k, float* frames, unsigned count, unsigned rate, double streamSeconds)
{
    PathLane::Main main;
    main.rate = rate_.load(std::memory_order_acquire);
    if (main.rate != 0) {
        main.timeline = &timeline_;
        main.latencyNs = static_cast<int64_t>(std::llround(deviceLatency_.load() * 1e9 / main.rate));
    }
    main.staleBefore = chunks_.StaleBefore();
    main.master = master_.load(std::memory_order_relaxed);
    lanes_[k].Callback(frames, count, rate, streamSeconds, clock_->NowNs(), main);
    SeeCallbackFrames(count);
    if (WantsWake() || !lanes_[k].Ready())
        WakeUp();
}

int RenderThread::TakeLevel(int64_t nowNs)
{
    const int level = level_.exchange(-1);
    if (level >= 0) {
        heldLevel_ = level;
        heldLevelNs_ = nowNs;
    } else if (nowNs - heldLevelNs_ >= levelHoldNs) {
        heldLevel_ = 0;
    }
    return heldLevel_;
}

// The ring keeps ahead of the largest buffer any output takes at once.
void RenderThread::SeeCallbackFrames(unsigned count)
{
    unsigned seen = callbackFrames_.load(std::memory_order_relaxed);
    while (seen < count && !callbackFrames_.compare_exchange_weak(seen, count, std::memory_order_relaxed)) {
    }
}

void RenderThread::WakeUp()
{
    if (!wakePending_.exchange(true)) {
        wakeAskedNs_.store(SteadyNs(), std::memory_order_relaxed);
        wakes.fetch_add(1, std::memory_order_relaxed);
        sem_post(&wake_);
    }
}

} // namespace kivo::player
