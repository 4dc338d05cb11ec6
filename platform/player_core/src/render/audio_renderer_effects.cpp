#include "render/audio_renderer.h"

#include "effects/effect_bank.h"

#include <algorithm>
#include <cmath>

namespace kivo::player {

namespace {
constexpr double eps = 1e-6;
constexpr double maxRewindSeconds = 1.0;
} // namespace

void AudioRenderer::SeatEffectCursor(double tick)
{
    if (!cues_)
        return;
    const auto& points = cues_->points;
    nextEffect_ = static_cast<size_t>(
        std::lower_bound(points.begin(), points.end(), tick - eps,
                         [](const EffectCues::Point& p, double t) { return p.tick < t; })
        - points.begin());
}

// A range sounds while the path is in it: one that holds the tick starts,
// one that does not stops (with its own fade-out when the span passed its end).
void AudioRenderer::EvaluateRanges(double tick, int64_t at, unsigned rate, const RouteSpan* passed)
{
    if (!cues_ || !cues_->bank)
        return;
    const EffectBank& bank = *cues_->bank;
    for (const EffectCues::Range& r : cues_->ranges) {
        if (r.end <= r.start)
            continue;
        const bool inside = r.Holds(tick);
        const bool sounding = effects_.Sounding(r);
        if (inside && !sounding) {
            effects_.StartRange(bank, r, at, rate);
        } else if (!inside && sounding) {
            const bool ended = passed && r.end > passed->from && r.end <= passed->to;
            effects_.StopRange(bank, r, at, ended, rate);
        }
    }
}

void AudioRenderer::FollowEffects(const Snapshot& s, bool newPath, unsigned rate, int64_t firstNs)
{
    if (s.effectEpoch != effectEpoch_) {
        effectEpoch_ = s.effectEpoch;
        effects_.Clear();
    }
    const EffectCues* cues = s.effects.get();
    const uint64_t version = cues ? cues->version : 0;
    const bool cuesChanged = version != cuesVersion_;
    cues_ = cues;
    if (cuesChanged) {
        cuesVersion_ = version;
        if (cues)
            effects_.KeepRangesOf(*cues, rate);
        else
            effects_.Clear();
    }
    if (!cues_)
        return;
    if (newPath && !s.smooth && !effects_.Frozen()) {
        // What was rendered ahead of the old path is dropped unheard.
        const double lead = std::clamp((firstNs - s.changedNs) * 1e-9, 0.0, maxRewindSeconds);
        effects_.Rewind(static_cast<int64_t>(std::llround(lead * rate)), rate);
    }
    if (newPath && s.paused) {
        effects_.Freeze();
        return;
    }
    if (!active_ || !route_ || span_ >= route_->spans.size() || ranOn_ || (!newPath && !cuesChanged))
        return;
    const int64_t start = static_cast<int64_t>(std::max(0.0, std::ceil(-tau_ * rate - eps)));
    if (effects_.Frozen())
        effects_.Resume(tau_ < 0 ? start : -static_cast<int64_t>(std::llround(tau_ * rate)), rate);
    const RouteSpan& span = route_->spans[span_];
    // A new place sounds an effect on its first frame, as it does a beat; a
    // path that goes on from here leaves those it has played.
    SeatEffectCursor(TickAt(span, newPath && !s.smooth ? tau_ - 1.0 / rate : tau_));
    EvaluateRanges(TickAt(span, std::max(tau_, span.startSeconds)), start, rate, nullptr);
}

void AudioRenderer::EffectsAlong(const RouteSpan& span, unsigned offset, unsigned k, unsigned rate)
{
    if (!cues_ || !cues_->bank || ranOn_) // running on, the route is the next song's; its cues come with it
        return;
    const EffectBank& bank = *cues_->bank;
    const double fromSeconds = timing_->SecondsAt(span.from);
    auto frameOf = [&](uint32_t tick) {
        const double at = span.startSeconds + timing_->SecondsAt(tick) - fromSeconds;
        return std::ceil((at - tau_) * rate - eps);
    };
    const auto& points = cues_->points;
    while (nextEffect_ < points.size()) {
        const EffectCues::Point& p = points[nextEffect_];
        if (p.tick >= span.to)
            break;
        if (p.tick >= span.from) {
            const double frame = frameOf(p.tick);
            if (frame >= k)
                break;
            effects_.StartPoint(bank, p.effect, offset + static_cast<int64_t>(std::max(0.0, frame)), rate);
        }
        ++nextEffect_;
    }
    for (const EffectCues::Range& r : cues_->ranges) {
        if (r.end <= r.start)
            continue;
        if (r.start >= span.from && r.start < span.to) {
            const double frame = frameOf(r.start);
            if (frame >= 0 && frame < k && !effects_.Sounding(r))
                effects_.StartRange(bank, r, offset + static_cast<int64_t>(frame), rate);
        }
        if (r.end > span.from && r.end < span.to) {
            const double frame = frameOf(r.end);
            if (frame >= 0 && frame < k && effects_.Sounding(r))
                effects_.StopRange(bank, r, offset + static_cast<int64_t>(frame), true, rate);
        }
    }
}

void AudioRenderer::EffectsAtJump(const RouteSpan& span, const RouteSpan& next, unsigned at, unsigned rate)
{
    if (!cues_ || ranOn_)
        return;
    // The music jumps: what its point effects played stops; crossing them again plays them again.
    effects_.StopPoints(at, rate);
    SeatEffectCursor(next.from);
    EvaluateRanges(next.from, at, rate, &span);
}

void AudioRenderer::EffectsAtEnd(const RouteSpan& span, unsigned at, unsigned rate)
{
    if (!cues_ || !cues_->bank || ranOn_)
        return;
    // A hold keeps what sounds; a range that ends where the path halts stops.
    for (const EffectCues::Range& r : cues_->ranges)
        if (r.end > r.start && r.end > span.from && r.end <= span.to && effects_.Sounding(r))
            effects_.StopRange(*cues_->bank, r, at, true, rate);
}

} // namespace kivo::player
