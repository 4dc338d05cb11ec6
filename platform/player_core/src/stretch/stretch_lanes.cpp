#include "stretch/stretch_lanes.h"

#include <algorithm>
#include <cmath>

namespace kivo::player {

namespace {
constexpr size_t maxFeed = 4096;
} // namespace

StretchLanes::StretchLanes(unsigned rate, Fill fill, StretcherPool* pool, ReleaseQueue* releases)
    : rate_(rate)
    , fill_(std::move(fill))
    , pool_(pool)
    , releases_(releases)
{
    feed_.resize(2 * maxFeed);
}

StretchLanes::~StretchLanes() = default;

void StretchLanes::SetRate(unsigned rate)
{
    if (rate == rate_)
        return;
    Stop();
    LetGo();
    rate_ = rate;
}

StretchSettings StretchLanes::Settings() const
{
    return main_ ? main_->settings : StretchSettings{};
}

bool StretchLanes::Stretching(StretchSettings& settings) const
{
    if (main_ && !main_->settings.Plain()) {
        settings = main_->settings;
        return true;
    }
    for (const Lane& lane : lanes_)
        if (lane.role != Lane::Idle && !lane.settings.Plain()) {
            settings = lane.settings;
            return true;
        }
    return false;
}

StretchLanes::Lane& StretchLanes::FreeLane(const StretchSettings& s)
{
    // One that holds a stretcher still, if it needs one: none is made anew.
    Lane* idle = nullptr;
    for (Lane& lane : lanes_)
        if (lane.role == Lane::Idle && (!idle || (!s.Plain() && lane.stretcher && !idle->stretcher)))
            idle = &lane;
    if (idle)
        return *idle;
    // All busy: the quietest one that no longer follows the path goes.
    Lane* pick = nullptr;
    for (Lane& lane : lanes_)
        if (&lane != main_ && (!pick || lane.level < pick->level))
            pick = &lane;
    pick->role = Lane::Idle;
    return *pick;
}

void StretchLanes::Start(Lane& lane, const StretchSettings& s, StretchFeed feed, bool primed)
{
    Repoint(releases_, lane.feed.timing, std::move(feed.timing));
    Repoint(releases_, lane.feed.stems, std::move(feed.stems));
    Repoint(releases_, lane.feed.route, std::move(feed.route));
    lane.feed.span = feed.span;
    lane.feed.tick = feed.tick;
    lane.feed.done = feed.done;
    lane.feed.preroll = 0;
    lane.settings = s;
    lane.role = Lane::Main;
    lane.waiting = false;
    lane.owed = 0;
    const bool fadeIn = primed;
    lane.level = fadeIn ? 0.0f : 1.0f;
    lane.target = 1.0f;
    lane.rampLeft = fadeIn ? crossfadeFrames : 0;
    main_ = &lane;
    if (s.Plain())
        return;
    if (!lane.stretcher && pool_)
        lane.stretcher = pool_->Take(rate_);
    else if (!lane.stretcher) // no pool: not on the render thread
        lane.stretcher = std::make_unique<MixStretcher>(rate_);
    if (!lane.stretcher) {
        // None at hand: making one here would hold the render thread up.
        // Silence until the pool hands one over, rather than the stems at
        // the wrong tempo or key; then the lane fades in, primed.
        startsWithout.fetch_add(1, std::memory_order_relaxed);
        lane.waiting = true;
        lane.level = 0.0f;
        lane.rampLeft = 0;
        return;
    }
    Prime(lane, primed);
}

void StretchLanes::Prime(Lane& lane, bool primed)
{
    lane.stretcher->Reset(lane.settings.timeRatio, lane.settings.pitchScale, 0, primed);
    // Primed on the audio just before the feed's tick, whichever way the
    // path came, the lane sounds settled from its first frame on.
    if (primed)
        lane.feed.preroll = lane.stretcher->Pad();
}

bool StretchLanes::Supplied(Lane& lane)
{
    if (!lane.waiting)
        return true;
    lane.stretcher = pool_ ? pool_->Take(rate_) : nullptr;
    if (!lane.stretcher)
        return false;
    lane.waiting = false;
    Prime(lane, true);
    lane.level = 0.0f;
    lane.target = 1.0f;
    lane.rampLeft = crossfadeFrames;
    return true;
}

bool StretchLanes::Awaiting() const
{
    for (const Lane& lane : lanes_)
        if (lane.waiting && lane.role != Lane::Idle)
            return !pool_ || !pool_->Holds(rate_);
    return false;
}

void StretchLanes::SkipSilent(Lane& lane, size_t frames)
{
    // The feed moves on as if stretched, so that the lane comes in in place.
    lane.owed += static_cast<double>(frames) / lane.settings.timeRatio;
    const auto n = static_cast<size_t>(lane.owed);
    lane.owed -= static_cast<double>(n);
    for (size_t done = 0; done < n && !lane.feed.done;) {
        const size_t k = std::min(n - done, maxFeed);
        fill_(lane.feed, feed_.data(), k);
        done += k;
    }
    if (lane.feed.stems)
        lane.feed.stems->CountUnderrun();
}

void StretchLanes::FadeOut(Lane& lane)
{
    lane.role = Lane::Fading;
    lane.target = 0.0f;
    lane.rampLeft = crossfadeFrames;
}

void StretchLanes::Restart(const StretchSettings& s, StretchFeed feed)
{
    Stop();
    Start(FreeLane(s), s, std::move(feed), true); // one that holds a stretcher still
}

void StretchLanes::Switch(const StretchSettings& s, StretchFeed feed, double key)
{
    Lane* old = main_;
    main_ = nullptr;
    if (old)
        FadeOut(*old);
    Lane* ready = nullptr;
    for (Lane& lane : lanes_)
        if (lane.role == Lane::Pending) {
            if (!ready && key >= 0 && lane.key == key && lane.settings == s)
                ready = &lane;
            else
                lane.role = Lane::Idle; // prepared for another change
        }
    if (ready) {
        ready->role = Lane::Main;
        ready->level = 0.0f;
        ready->target = 1.0f;
        ready->rampLeft = crossfadeFrames;
        main_ = ready;
        return;
    }
    Start(FreeLane(s), s, std::move(feed), true);
}

void StretchLanes::Prepare(const StretchSettings& s, StretchFeed feed, double key)
{
    if (Prepared(key, s))
        return;
    for (Lane& lane : lanes_)
        if (lane.role == Lane::Pending)
            lane.role = Lane::Idle; // for a change that no longer comes
    Lane* main = main_;
    Lane& lane = FreeLane(s);
    Start(lane, s, std::move(feed), true);
    lane.role = Lane::Pending;
    lane.key = key;
    main_ = main;
}

bool StretchLanes::Prepared(double key, const StretchSettings& s) const
{
    for (const Lane& lane : lanes_)
        if (lane.role == Lane::Pending && lane.key == key && lane.settings == s)
            return true;
    return false;
}

void StretchLanes::DropPending()
{
    for (Lane& lane : lanes_)
        if (lane.role == Lane::Pending)
            lane.role = Lane::Idle;
}

void StretchLanes::RunOn(const StretchSettings& s, StretchFeed feed)
{
    DropPending(); // prepared on this song's ticks
    Lane* old = main_;
    main_ = nullptr;
    if (old)
        FadeOut(*old); // over the audio past its end, as the plain mix does
    Start(FreeLane(s), s, std::move(feed), false);
}

void StretchLanes::Release()
{
    DropPending();
    if (main_)
        FadeOut(*main_);
    main_ = nullptr;
}

void StretchLanes::Stop()
{
    for (Lane& lane : lanes_)
        lane.role = Lane::Idle;
    main_ = nullptr;
}

void StretchLanes::Follow(const std::shared_ptr<const Route>& route)
{
    if (main_ && main_->feed.route && main_->feed.route != route && route
        && route->spans.size() >= main_->feed.route->spans.size())
        Repoint(releases_, main_->feed.route, route);
}

void StretchLanes::AddTo(float* interleaved, size_t count)
{
    for (Lane& lane : lanes_)
        if (lane.role == Lane::Pending)
            RunIn(lane, 2 * count);
        else if (lane.role != Lane::Idle)
            Pull(lane, interleaved, count);
    LetGo();
}

void StretchLanes::LetGo()
{
    // Here, not where a lane stops: a restart takes the stopped lane's
    // stretcher on as it is.
    for (Lane& lane : lanes_)
        if (lane.stretcher && (lane.role == Lane::Idle || lane.settings.Plain())) {
            if (pool_)
                pool_->Give(std::move(lane.stretcher)); // freed aside, or kept for the next lane
            else
                lane.stretcher.reset();
        }
}

void StretchLanes::RunIn(Lane& lane, size_t frames)
{
    if (lane.settings.Plain() || !Supplied(lane))
        return; // a plain lane plays its feed from its first frame on
    // Until its first frame lined up with the output is there.
    MixStretcher& st = *lane.stretcher;
    float none[2] = {0, 0};
    st.AddTo(none, 0); // drops the skipped output as it comes
    for (size_t fed = 0; fed < frames && (lane.feed.preroll > 0 || st.Available() == 0);) {
        const size_t n = std::min(frames - fed, std::clamp<size_t>(st.Required(), 256, maxFeed));
        Feed(lane, n);
        fed += n;
        st.AddTo(none, 0);
    }
}

void StretchLanes::Feed(Lane& lane, size_t frames)
{
    frames = std::min(frames, maxFeed);
    std::fill(feed_.begin(), feed_.begin() + static_cast<std::ptrdiff_t>(2 * frames), 0.0f);
    if (!lane.feed.done || lane.feed.preroll > 0)
        fill_(lane.feed, feed_.data(), frames);
    lane.stretcher->Process(feed_.data(), frames);
}

size_t StretchLanes::Add(Lane& lane, float* interleaved, size_t frames, float gain, float step)
{
    if (!lane.settings.Plain())
        return lane.stretcher->AddTo(interleaved, frames, gain, step);
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(frames - done, maxFeed);
        std::fill(feed_.begin(), feed_.begin() + static_cast<std::ptrdiff_t>(2 * n), 0.0f);
        if (!lane.feed.done)
            fill_(lane.feed, feed_.data(), n);
        for (size_t i = 0; i < n; ++i) {
            const float g = gain + static_cast<float>(done + i) * step;
            interleaved[2 * (done + i)] += feed_[2 * i] * g;
            interleaved[2 * (done + i) + 1] += feed_[2 * i + 1] * g;
        }
        done += n;
    }
    return frames;
}

void StretchLanes::Pull(Lane& lane, float* interleaved, size_t count)
{
    if (lane.waiting && lane.role == Lane::Fading) {
        lane.role = Lane::Idle; // it never sounded
        return;
    }
    if (!lane.settings.Plain() && !Supplied(lane)) {
        SkipSilent(lane, count);
        return;
    }
    if (!lane.settings.Plain()) {
        MixStretcher& st = *lane.stretcher;
        for (int rounds = 0; st.Available() < count && rounds < 256; ++rounds)
            Feed(lane, std::clamp<size_t>(st.Required(), 256, maxFeed));
    }
    size_t at = 0;
    while (at < count) {
        size_t n = count - at;
        float gain = lane.level;
        float step = 0.0f;
        if (lane.rampLeft > 0) {
            n = std::min(n, lane.rampLeft);
            step = (lane.target - lane.level) / static_cast<float>(lane.rampLeft);
            gain = lane.level + step;
            lane.level += step * static_cast<float>(n);
            lane.rampLeft -= n;
            if (lane.rampLeft == 0)
                lane.level = lane.target;
        } else if (lane.level == 0.0f) {
            lane.role = Lane::Idle;
            return;
        }
        const size_t got = Add(lane, interleaved + 2 * at, n, gain, step);
        if (got < n && lane.feed.stems)
            lane.feed.stems->CountUnderrun(); // silence where the stretcher fell short
        at += n;
    }
    if (lane.role != Lane::Main && lane.level == 0.0f && lane.rampLeft == 0)
        lane.role = Lane::Idle;
}

} // namespace kivo::player
