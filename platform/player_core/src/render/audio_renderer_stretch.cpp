// The renderer's side of tempo scale and transposition: which settings the
// path wants where, when the stretcher's lanes switch, and what they are fed.
#include "render/audio_renderer.h"

#include <algorithm>
#include <cmath>

namespace kivo::player {

namespace {
constexpr double crossfadeSeconds = 0.005;
constexpr double eps = 1e-6;
// A lane's crossfade is centred on the frame where the new settings begin.
constexpr double halfCrossfade = StretchLanes::crossfadeFrames / 2.0;
// How far ahead a switch's lane starts to run in.
constexpr double prepareFrames = 16384;
// How far ahead of a stretched stretch a spare stretcher is asked for: time
// for the pool's thread to make one on a loaded machine before the lane
// that runs in takes it.
constexpr double askFrames = 2 * prepareFrames;
} // namespace

bool AudioRenderer::WantsStretch(const Snapshot& s) const
{
    // Without stems there is nothing to stretch: the click is added after.
    return s.timing && s.stems && s.stems->Count() > 0
        && (s.timing->Scaled() || s.transposition != 0 || !s.transpositions.empty());
}

// One spare while a lane stretches (for the next jump or switch), or while
// a stretched lane is to come soon: at the cue at rest, ahead on the path.
void AudioRenderer::AskStretchers(const Snapshot& s, unsigned rate)
{
    if (!pool_)
        return;
    StretchSettings want;
    if (lanes_)
        lanes_->Stretching(want);
    if (want.Plain() && active_ && stretched_ && timing_ && route_ && span_ < route_->spans.size())
        want = SettingsAhead(rate);
    else if (want.Plain() && !active_)
        want = CueSettings(s); // another song's cue too: the engine stocked its stretcher
    pool_->Want(rate, want.Plain() ? 0 : 1, want.timeRatio, want.pitchScale);
}

StretchSettings AudioRenderer::SettingsAhead(unsigned rate) const
{
    // Along the path, over its jumps, and into the next song of a run-on:
    // the first stretched settings within reach.
    const double until = tau_ + askFrames / rate;
    const auto& spans = route_->spans;
    for (size_t i = span_; i < spans.size() && spans[i].startSeconds <= until; ++i) {
        const RouteSpan& span = spans[i];
        const double from = std::max(tau_, span.startSeconds);
        const auto frame = static_cast<unsigned>(std::max(0.0, (std::min(until, SpanEndTau(span)) - tau_) * rate));
        for (const double tick : {TickAt(span, from), LookTick(span, frame, rate)}) {
            const StretchSettings at = SettingsAt(tick);
            if (!at.Plain())
                return at;
        }
        if (span.end != RouteSpan::Jump) {
            if (span.end == RouteSpan::Stop && runOn_ && runOn_->timing && !ranOn_ && SpanEndTau(span) <= until) {
                const double pitch = std::pow(2.0, transposition_ / 12.0); // this song's ranges end with it
                return StretchSettings{1.0 / runOn_->timing->ScaleFactorAt(runOn_->startTick), pitch};
            }
            break;
        }
    }
    return {};
}

StretchSettings AudioRenderer::CueSettings(const Snapshot& s)
{
    if (!s.timing || !s.stems || !(s.timing->Scaled() || s.transposition != 0 || !s.transpositions.empty()))
        return {};
    int semitones = s.transposition;
    for (const TranspositionRange& r : s.transpositions)
        if (s.cueTick >= r.start && s.cueTick < r.end)
            semitones += r.semitones;
    return StretchSettings{1.0 / s.timing->ScaleFactorAt(s.cueTick), std::pow(2.0, semitones / 12.0)};
}

double AudioRenderer::PitchAt(double tick) const
{
    int semitones = transposition_;
    for (const TranspositionRange& r : transpositions_)
        if (tick >= r.start && tick < r.end)
            semitones += r.semitones;
    return std::pow(2.0, semitones / 12.0);
}

StretchSettings AudioRenderer::SettingsAt(double tick) const
{
    const auto at = static_cast<uint32_t>(std::max(0.0, tick));
    return StretchSettings{1.0 / timing_->ScaleFactorAt(at), PitchAt(tick)};
}

StretchFeed AudioRenderer::FeedAt(double tau) const
{
    StretchFeed feed;
    feed.timing = timing_;
    feed.stems = stems_;
    feed.route = route_;
    feed.span = span_;
    feed.done = !active_;
    if (active_) {
        const RouteSpan& span = route_->spans[span_];
        feed.tick = TickAt(span, std::max(tau, span.startSeconds));
    }
    return feed;
}

void AudioRenderer::SeatLanes(bool fresh, unsigned rate)
{
    if (!stretched_) {
        if (lanes_ && fresh) {
            lanes_->Stop();
        } else if (lanes_ && lanes_->Sounding()) {
            // The plain mix fades in under the stretched one.
            lanes_->Release();
            fadeInTotal_ = fadeInLeft_ = static_cast<int>(crossfadeSeconds * rate);
        }
        return;
    }
    if (!lanes_)
        MakeLanes(); // a renderer never attached to a pool
    lanes_->SetRate(rate);
    if (!active_) {
        // Nothing to play: what sounds fades out, unless it is dropped.
        if (fresh)
            lanes_->Stop();
        else
            lanes_->Release();
        return;
    }
    const StretchFeed feed = FeedHere();
    if (fresh) {
        lanes_->Restart(SettingsAt(feed.tick), feed);
        return;
    }
    lanes_->Switch(SettingsAt(LookTick(route_->spans[span_], 0, rate)), feed);
}

void AudioRenderer::Attach(StretcherPool* pool, ReleaseQueue* releases)
{
    pool_ = pool;
    releases_ = releases;
    MakeLanes();
}

void AudioRenderer::MakeLanes()
{
    lanes_ = std::make_unique<StretchLanes>(
        0, [this](StretchFeed& feed, float* frames, size_t count) { Fill(feed, frames, count); }, pool_, releases_);
}

void AudioRenderer::Fill(StretchFeed& f, float* frames, size_t count)
{
    if (!f.timing || !f.route || f.span >= f.route->spans.size()) {
        f.done = true;
        f.preroll = 0;
        return;
    }
    const double rate = static_cast<double>(lanes_->Rate());
    const double base = f.stems ? f.stems->AudioStartSeconds() : 0.0;
    size_t pos = 0;
    if (f.preroll > 0) {
        // The audio just before the tick, whichever way the path came.
        const size_t m = std::min(count, f.preroll);
        const double a = f.timing->AudioSecondsAtExact(f.tick) - base - static_cast<double>(f.preroll) / rate;
        MixStems(f.stems.get(), frames, 0, static_cast<unsigned>(m), a, 1.0 / rate, Envelope{});
        pos = m;
        f.preroll -= m;
    }
    if (pos < count && !f.done) {
        // Along the span and on past its end: the renderer hands over to
        // another lane at a jump, or fades this one out at a hold or the end.
        const double a0 = f.timing->AudioSecondsAtExact(f.tick);
        const size_t m = count - pos;
        MixStems(f.stems.get(), frames, static_cast<unsigned>(pos), static_cast<unsigned>(m), a0 - base, 1.0 / rate,
                 Envelope{});
        f.tick = f.timing->TickAtAudio(a0 + static_cast<double>(m) / rate);
    }
}

void AudioRenderer::JoinStretched(const RouteSpan& span, const RouteSpan& next)
{
    // The lane that played up to the jump fades out over the audio past it,
    // a lane primed on the audio before the target fades in: a crossfade,
    // as on the plain path. A span that goes on where the last one ended
    // needs none.
    if (next.from == span.to || !lanes_->Sounding())
        return;
    const StretchFeed feed = FeedHere();
    lanes_->Switch(SettingsAt(feed.tick), feed);
}

void AudioRenderer::EndStretched()
{
    lanes_->Release(); // fades out over the audio past the end, as the plain path's tail does
}

double AudioRenderer::LookTick(const RouteSpan& span, unsigned frame, unsigned rate) const
{
    // The middle of a crossfade that would start at frame; not past the span.
    const double tick = TickAt(span, tau_ + (frame + halfCrossfade) / rate);
    return std::clamp(tick, static_cast<double>(span.from), std::max<double>(span.from, span.to - 1e-3));
}

double AudioRenderer::SwitchFrame(const RouteSpan& span, double tick, unsigned rate) const
{
    // The frame at which the crossfade to the settings of `tick` begins.
    const double tau =
        span.startSeconds + timing_->SecondsAt(static_cast<uint32_t>(tick)) - timing_->SecondsAt(span.from);
    return std::ceil((tau - tau_) * rate - halfCrossfade - eps);
}

unsigned AudioRenderer::NextSwitch(const RouteSpan& span, unsigned from, unsigned k, unsigned rate) const
{
    if (!lanes_->Sounding())
        return from;
    const StretchSettings now = lanes_->Settings();
    const double u0 = LookTick(span, from, rate);
    if (SettingsAt(u0) != now)
        return from;
    // Settings change on whole ticks only.
    const double u1 = LookTick(span, k, rate);
    for (double n = std::floor(u0) + 1; n <= u1; n += 1) {
        if (SettingsAt(n) == now)
            continue;
        const double frame = SwitchFrame(span, n, rate);
        return static_cast<unsigned>(std::clamp<double>(frame, from, k));
    }
    return k;
}

double AudioRenderer::ChangeTick(const RouteSpan& span, double look) const
{
    // The first whole tick of the settings that hold at look.
    const StretchSettings want = SettingsAt(look);
    double n = std::floor(look);
    for (int back = 0; back < 256 && n > span.from && SettingsAt(n - 1) == want; ++back)
        n -= 1;
    return n;
}

void AudioRenderer::PrepareSwitch(const RouteSpan& span, unsigned k, unsigned rate)
{
    // A change of settings ahead in this span gets its lane running in now.
    const StretchSettings now = lanes_->Settings();
    const double u0 = LookTick(span, k, rate);
    const double u1 = LookTick(span, k + static_cast<unsigned>(prepareFrames), rate);
    for (double n = std::floor(u0) + 1; n <= u1; n += 1) {
        if (SettingsAt(n) == now)
            continue;
        const double frame = SwitchFrame(span, n, rate);
        if (frame < k)
            return; // too near: its lane starts at the switch
        const double look = LookTick(span, static_cast<unsigned>(frame), rate);
        const StretchSettings want = SettingsAt(look);
        // Keyed as the switch will name it: a block that ends past the
        // change's first tick must not start its lane again.
        const double key = ChangeTick(span, look);
        if (!lanes_->Prepared(key, want))
            lanes_->Prepare(want, FeedAt(tau_ + frame / rate), key);
        return;
    }
}

void AudioRenderer::PullStretched(float* frames, unsigned offset, unsigned k, unsigned rate)
{
    const RouteSpan& span = route_->spans[span_];
    if (lanes_->Sounding())
        PrepareSwitch(span, k, rate);
    unsigned done = 0;
    for (int switches = 0; done < k;) {
        const unsigned at = switches < 4 ? NextSwitch(span, done, k, rate) : k;
        if (at > done) {
            lanes_->AddTo(frames + 2 * (offset + done), at - done);
            done = at;
            continue;
        }
        // New settings from this frame on: a lane of their own fades in.
        ++switches;
        const double look = LookTick(span, done, rate);
        lanes_->Switch(SettingsAt(look), FeedAt(tau_ + static_cast<double>(done) / rate), ChangeTick(span, look));
    }
}

} // namespace kivo::player
