#include "render/chunk_renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kivo::player {

ChunkRenderer::ChunkRenderer(Parts parts, std::shared_ptr<AudioRenderer> renderer)
    : parts_(parts)
    , renderer_(std::move(renderer))
{
    block_.resize(chunkFrames * 2);
    busBlocks_.resize(maxLanes * chunkFrames * 2);
    for (size_t k = 0; k < maxLanes; ++k)
        buses_[k] = busBlocks_.data() + k * chunkFrames * 2;
}

namespace {
// Longer than a chunk takes, well within a callback's period.
constexpr auto handOverWait = std::chrono::microseconds(1500);
} // namespace

bool ChunkRenderer::HoldForCallback()
{
    if (Hold())
        return true;
    wanted_.store(true, std::memory_order_relaxed);
    const auto until = std::chrono::steady_clock::now() + handOverWait;
    bool held = false;
    while (!(held = Hold()) && std::chrono::steady_clock::now() < until) {
    }
    wanted_.store(false, std::memory_order_relaxed);
    return held;
}

std::shared_ptr<AudioRenderer> ChunkRenderer::Replace(std::shared_ptr<AudioRenderer> fresh)
{
    std::swap(renderer_, fresh);
    return fresh;
}

void ChunkRenderer::Restart(unsigned rate)
{
    renderedRate_ = rate;
    renderedGeneration_ = ~0ull;
    skipFrom_.store(parts_.ring.WriteIndex(), std::memory_order_relaxed);
    staleBefore_.store(parts_.ring.WriteIndex(), std::memory_order_release);
}

unsigned ChunkRenderer::Ahead() const
{
    const uint64_t stale = staleBefore_.load(std::memory_order_acquire);
    const uint64_t from = skipFrom_.load(std::memory_order_acquire);
    const uint64_t read = parts_.ring.ReadIndex();
    const uint64_t write = parts_.ring.WriteIndex();
    const uint64_t skipped = stale > read && from < stale ? stale - std::max(from, read) : 0;
    return static_cast<unsigned>(write - read - skipped);
}

int64_t ChunkRenderer::HeardAt(uint64_t index, unsigned rate) const
{
    const uint64_t stale = staleBefore_.load(std::memory_order_acquire);
    const uint64_t from = skipFrom_.load(std::memory_order_acquire);
    return parts_.timeline.LeavesAt(index, rate, from, stale)
        + static_cast<int64_t>(std::llround(parts_.deviceLatency.load() * 1e9 / rate));
}

std::optional<int64_t> ChunkRenderer::HeardAnchorNs(uint64_t generation, unsigned rate) const
{
    uint64_t placedGeneration = 0, index = 0;
    double seconds = 0;
    bool placed = false;
    placeLock_.Read([&] {
        placed = placed_.load(std::memory_order_relaxed);
        placedGeneration = placeGeneration_.load(std::memory_order_relaxed);
        index = placeIndex_.load(std::memory_order_relaxed);
        seconds = placeSeconds_.load(std::memory_order_relaxed);
    });
    if (!placed || placedGeneration != generation || rate == 0)
        return std::nullopt;
    return HeardAt(index, rate) - static_cast<int64_t>(std::llround(seconds * 1e9));
}

void ChunkRenderer::Place()
{
    uint64_t generation = 0;
    double seconds = 0;
    const bool placed = renderer_->Placement(generation, seconds);
    placeLock_.Write([&] {
        placed_.store(placed, std::memory_order_relaxed);
        placeGeneration_.store(generation, std::memory_order_relaxed);
        placeIndex_.store(parts_.ring.WriteIndex(), std::memory_order_relaxed);
        placeSeconds_.store(seconds, std::memory_order_relaxed);
    });
}

void ChunkRenderer::RenderChunk(const AudioRenderer::Snapshot& snapshot, unsigned want, unsigned rate,
                                bool placedBehindLead, uint64_t skipFrom)
{
    const uint64_t at = parts_.ring.WriteIndex();
    // One pass, one frame index for every output.
    const bool drop = renderer_->Render(snapshot, block_.data(), want, rate,
                                       HeardAt(placedBehindLead ? skipFrom : at, rate), buses_.data(), maxLanes);
    renderedGeneration_ = snapshot.generation;
    for (size_t k = 0; k < maxLanes; ++k)
        parts_.lanes[k].Write(buses_[k], want, at);
    parts_.ring.Write(block_.data(), want);
    if (want > 0)
        lastSilent_ = !snapshot.advancing && renderer_->Quiet() && BlockSilent(want);
    if (drop) {
        // After the new frames are in: the callback never skips into an empty ring.
        skipFrom_.store(placedBehindLead ? skipFrom : at, std::memory_order_relaxed);
        staleBefore_.store(at, std::memory_order_release);
    }
}

// The render thread woke too late, or lost its core in a pass: the callback
// renders what it lacks itself, from the stems already decoded, when the
// renderer is free and plays on the path it has rendered so far. Taking
// the next snapshot, or one that holds for the reader, is the thread's.
void ChunkRenderer::RenderLate(unsigned count, unsigned rate, const std::unique_ptr<AudioRenderer::Snapshot>& current,
                               const bool& holding, const std::atomic<bool>& resting)
{
    const unsigned ahead = Ahead();
    if (ahead >= count || !callbacksRender.load(std::memory_order_relaxed) || !HoldForCallback())
        return;
    if (current && !holding && !resting.load(std::memory_order_relaxed) && rate == renderedRate_
        && current->generation == renderedGeneration_) {
        lateRenders.fetch_add(1, std::memory_order_relaxed);
        for (unsigned have = ahead; have < count;) {
            const unsigned want = std::min(chunkFrames, parts_.ring.Space());
            if (want == 0)
                break;
            RenderChunk(*current, want, rate, false, 0);
            have += want;
        }
        Place();
    }
    Let();
}

bool ChunkRenderer::BlockSilent(unsigned count) const
{
    const auto zero = [](const float* x, unsigned n) { return std::all_of(x, x + n, [](float v) { return v == 0.0f; }); };
    if (!zero(block_.data(), 2 * count))
        return false;
    for (size_t k = 0; k < maxLanes; ++k)
        if (!zero(buses_[k], 2 * count))
            return false;
    return true;
}

void ChunkRenderer::TopUpSilence(unsigned target)
{
    std::fill(block_.begin(), block_.end(), 0.0f);
    for (size_t k = 0; k < maxLanes; ++k)
        parts_.lanes[k].Write(block_.data(), 0, parts_.ring.WriteIndex()); // seats a lane that waits for it
    // Never into the ring's second half, the frames of replaced paths still
    // queued counted: a new path always finds room behind the lead, even
    // after several came while the device took nothing.
    const unsigned half = parts_.ring.Capacity() / 2;
    for (unsigned ahead = Ahead(); ahead < target;) {
        const unsigned space = parts_.ring.Space();
        const unsigned want = std::min({chunkFrames, target - ahead, space > half ? space - half : 0u});
        if (want == 0)
            break;
        const uint64_t at = parts_.ring.WriteIndex();
        for (size_t k = 0; k < maxLanes; ++k)
            parts_.lanes[k].Write(block_.data(), want, at);
        parts_.ring.Write(block_.data(), want);
        ahead += want;
    }
}

} // namespace kivo::player
