#include "render/audio_renderer.h"

#include "render/stem_mix.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kivo::player {

namespace {
constexpr double twoPi = 6.283185307179586;
constexpr double clickSeconds = 0.03;
constexpr double crossfadeSeconds = 0.005;
// Audio the reader decodes ahead along the path, and ahead of a cue.
constexpr double readAheadSeconds = 3.0;
constexpr double cueSeconds = 1.0;
// Read past a span's end for the crossfade of a jump there.
constexpr double jumpMarginSeconds = 0.02;
constexpr size_t maxWants = 48;
// Room for the gains of a song's stems: more grow the lists once.
constexpr size_t reservedStems = 128;
// And for a song's transposition ranges, copied from each snapshot.
constexpr size_t reservedRanges = 256;
constexpr double eps = 1e-6;
} // namespace

AudioRenderer::AudioRenderer()
{
    // Room for every list of wanted chunks: the render thread grows none.
    wants_.reserve(maxWants);
    head_.reserve(maxWants);
    for (auto* gains : {&gainsFrom_, &gainsTo_, &gainsNext_})
        gains->reserve(2 * reservedStems);
    transpositions_.reserve(reservedRanges);
}

float AudioRenderer::GainOfRaw(uint8_t raw)
{
    if (raw == 0)
        return 0.0f;
    // The mixer's scale: raw = 127 * exp(0.0575 * dB).
    const double db = std::log(raw / 127.0) / 0.0575;
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

double AudioRenderer::SpanEndTau(const RouteSpan& span) const
{
    return span.startSeconds + timing_->SecondsAt(span.to) - timing_->SecondsAt(span.from);
}

double AudioRenderer::TickAt(const RouteSpan& span, double tau) const
{
    if (tau <= span.startSeconds)
        return span.from;
    return timing_->TickAtExact(timing_->SecondsAt(span.from) + (tau - span.startSeconds));
}

double AudioRenderer::AudioAt(const RouteSpan& span, double tau) const
{
    const double base = stems_ ? stems_->AudioStartSeconds() : 0.0;
    return timing_->AudioSecondsAtExact(TickAt(span, tau)) - base;
}

void AudioRenderer::StartTail()
{
    if (!active_ || !route_ || span_ >= route_->spans.size() || tau_ < 0)
        return;
    const RouteSpan& span = route_->spans[span_];
    const double rate = static_cast<double>(tailRate_);
    tailAudio_ = AudioAt(span, tau_);
    tailStep_ = AudioAt(span, tau_ + 1.0 / rate) - tailAudio_;
    tailTotal_ = tailLeft_ = static_cast<int>(crossfadeSeconds * rate);
    Repoint(releases_, tailStems_, stems_);
}

void AudioRenderer::Adopt(const Snapshot& s, double tau)
{
    Repoint(releases_, timing_, s.timing);
    Repoint(releases_, stems_, s.stems);
    Repoint(releases_, route_, s.route);
    active_ = s.advancing && timing_ && route_ && !route_->spans.empty();
    tau_ = tau;
    span_ = 0;
    if (!active_)
        return;
    const auto& spans = route_->spans;
    while (span_ + 1 < spans.size() && spans[span_ + 1].startSeconds <= tau_)
        ++span_;
    const RouteSpan& span = spans[span_];
    if (tau_ >= SpanEndTau(span) && span.end != RouteSpan::Jump) {
        active_ = false; // already in the hold or past the end
        return;
    }
    // A beat up to a sample ago still sounds, on the first frame.
    const double tick = TickAt(span, tau_ - 1.0 / tailRate_);
    const auto& beats = timing_->Beats(true);
    nextBeat_ = static_cast<size_t>(
        std::lower_bound(beats.begin(), beats.end(), tick - eps,
                         [](const BeatRecord& b, double t) { return b.tick < t; })
        - beats.begin());
    if (nextBeat_ < beats.size() && beats[nextBeat_].tick == span.from && !span.beatAtFrom)
        ++nextBeat_;
    fadeInTotal_ = fadeInLeft_ = static_cast<int>(crossfadeSeconds * tailRate_);
}

void AudioRenderer::GainsOf(const SongStems* stems, const std::vector<TrackMix>& mix, std::vector<float>& target) const
{
    const size_t count = stems ? stems->Count() : 0;
    target.assign(count * 2, 0.0f); // within what the buffer holds already, after the first blocks
    for (size_t i = 0; i < count; ++i)
        for (const TrackMix& m : mix)
            if (m.trackId == stems->TrackId(i)) {
                target[2 * i] = m.left;
                target[2 * i + 1] = m.right;
            }
}

void AudioRenderer::UpdateGains(const Snapshot& s)
{
    const SongStems* stems = stems_.get();
    // Three buffers take turns, so that a block allocates nothing.
    GainsOf(stems, ranOn_ && runOn_ ? runOn_->mix : s.mix, gainsNext_);
    if (stems != gainsFor_ || gainsTo_.size() != gainsNext_.size()) {
        gainsFor_ = stems;
        gainsFrom_ = gainsNext_;
    } else {
        gainsFrom_.swap(gainsTo_);
    }
    gainsTo_.swap(gainsNext_);
}

void AudioRenderer::MixStems(const SongStems* stems, float* frames, unsigned offset, unsigned k, double audioFrom,
                             double audioStep, Envelope env)
{
    if (!stems || stems != gainsFor_ || k == 0)
        return;
    const size_t count = std::min(stems->Count(), gainsTo_.size() / 2);
    bool missing = false;
    // The envelope and the gain ramp's place, per frame, are the same for
    // every stem: worked out once per part of the block.
    constexpr unsigned part = 256;
    float weight[part];
    float ramp[part];
    for (unsigned j0 = 0; j0 < k; j0 += part) {
        const unsigned n = std::min(part, k - j0);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned j = j0 + i;
            weight[i] = static_cast<float>(std::clamp(env.start + j * env.step, 0.0, 1.0));
            ramp[i] = static_cast<float>(std::min(1.0, (offset + j + 1) / static_cast<double>(blockCount_)));
        }
        for (size_t si = 0; si < count; ++si)
            missing = !MixStem(*stems, si, frames + 2 * offset, j0, n, audioFrom, audioStep, weight, ramp) || missing;
    }
    if (missing)
        stems->CountUnderrun();
}

// One stem's frames [first, first + k) into frames; weight and ramp start
// at the first. False when a chunk it needed was not decoded in time.
bool AudioRenderer::MixStem(const SongStems& stems, size_t si, float* frames, unsigned first, unsigned k,
                            double audioFrom, double audioStep, const float* weight, const float* ramp) const
{
    const StemGains gains{gainsFrom_[2 * si], gainsTo_[2 * si], gainsFrom_[2 * si + 1], gainsTo_[2 * si + 1]};
    if ((gains.left0 == 0 && gains.left1 == 0 && gains.right0 == 0 && gains.right1 == 0) || stems.Frames(si) < 2)
        return true;
    return MixStemFrames(stems, si, frames, first, k, audioFrom * stems.Rate(), audioStep * stems.Rate(), gains, weight,
                         ramp);
}

void AudioRenderer::RenderTail(float* frames, unsigned offset, unsigned count)
{
    if (tailLeft_ <= 0 || offset >= count)
        return;
    const unsigned n = std::min<unsigned>(count - offset, static_cast<unsigned>(tailLeft_));
    const Envelope env{static_cast<double>(tailLeft_) / tailTotal_, -1.0 / tailTotal_};
    MixStems(tailStems_.get(), frames, offset, n, tailAudio_, tailStep_, env);
    tailAudio_ += n * tailStep_;
    tailLeft_ -= static_cast<int>(n);
}

void AudioRenderer::AddVoice(int64_t frame, uint32_t beat, unsigned rate)
{
    if (voiceCount_ == voices_.size()) {
        std::move(voices_.begin() + 1, voices_.end(), voices_.begin());
        --voiceCount_;
    }
    Voice& v = voices_[voiceCount_++];
    v.startFrame = frame;
    v.remaining = static_cast<int>(clickSeconds * rate);
    v.phase = 0;
    v.step = twoPi * (beat == 1 ? 1760.0 : 1320.0) / rate;
    v.amplitude = beat == 1 ? 0.9f : 0.6f;
}

void AudioRenderer::AddBeats(const RouteSpan& span, unsigned offset, unsigned k, unsigned rate, bool)
{
    const auto& beats = timing_->Beats(true);
    const double fromSeconds = timing_->SecondsAt(span.from);
    while (nextBeat_ < beats.size()) {
        const BeatRecord& b = beats[nextBeat_];
        if (b.tick >= span.to)
            break;
        const double at = span.startSeconds + timing_->SecondsAt(b.tick) - fromSeconds;
        double frame = std::ceil((at - tau_) * rate - eps);
        if (frame >= k)
            break;
        AddVoice(offset + static_cast<int64_t>(std::max(0.0, frame)), b.beat, rate);
        ++nextBeat_;
    }
}

void AudioRenderer::RenderSpans(float* frames, unsigned count, unsigned rate, unsigned& at)
{
    while (at < count && active_) {
        if (tau_ < 0) {
            // The path starts later in this block or after it.
            const double wait = std::ceil(-tau_ * rate - eps);
            const unsigned k = static_cast<unsigned>(std::min<double>(count - at, std::max(1.0, wait)));
            at += k;
            tau_ += static_cast<double>(k) / rate;
            continue;
        }
        const auto& spans = route_->spans;
        const RouteSpan& span = spans[span_];
        const double endTau = SpanEndTau(span);
        const double left = (endTau - tau_) * rate;
        const unsigned k = left <= eps ? 0u : static_cast<unsigned>(std::min<double>(count - at, std::ceil(left - eps)));
        double step = 0;
        if (k > 0) {
            const double tauEnd = tau_ + static_cast<double>(k) / rate;
            const double a0 = AudioAt(span, tau_);
            const double a1 = AudioAt(span, tauEnd);
            step = (a1 - a0) / k;
            AddBeats(span, at, k, rate, false);
            EffectsAlong(span, at, k, rate);
            Envelope env;
            if (fadeInLeft_ > 0) {
                env.start = 1.0 - static_cast<double>(fadeInLeft_) / fadeInTotal_;
                env.step = 1.0 / fadeInTotal_;
                fadeInLeft_ = std::max(0, fadeInLeft_ - static_cast<int>(k));
            }
            if (stretched_)
                PullStretched(frames, at, k, rate);
            else
                MixStems(stems_.get(), frames, at, k, a0, step, env);
            at += k;
            tau_ = tauEnd;
            if (tau_ < endTau - eps / rate)
                continue; // the span goes on in the next block
        }
        // The span ends here.
        const auto& beats = timing_->Beats(true);
        if (span.beatAtTo && nextBeat_ < beats.size() && beats[nextBeat_].tick == span.to) {
            AddVoice(at, beats[nextBeat_].beat, rate);
            ++nextBeat_;
        }
        if (stretched_)
            tailLeft_ = 0; // the stretcher's lanes fade themselves
        tailAudio_ = AudioAt(span, endTau);
        tailStep_ = step != 0 ? step : AudioAt(span, endTau) - AudioAt(span, endTau - 1.0 / rate);
        tailTotal_ = tailLeft_ = static_cast<int>(crossfadeSeconds * rate);
        tailAudio_ += (tau_ - endTau) * rate * tailStep_;
        Repoint(releases_, tailStems_, stems_);
        if (stretched_)
            tailTotal_ = tailLeft_ = 0;
        RenderTail(frames, at, count);
        if (span.end == RouteSpan::Jump && span_ + 1 < spans.size()) {
            ++span_;
            const RouteSpan& next = spans[span_];
            nextBeat_ = static_cast<size_t>(
                std::lower_bound(beats.begin(), beats.end(), next.from,
                                 [](const BeatRecord& b, uint32_t t) { return b.tick < t; })
                - beats.begin());
            if (nextBeat_ < beats.size() && beats[nextBeat_].tick == next.from && !next.beatAtFrom)
                ++nextBeat_;
            fadeInTotal_ = fadeInLeft_ = static_cast<int>(crossfadeSeconds * rate);
            if (stretched_)
                JoinStretched(span, next);
            EffectsAtJump(span, next, at, rate);
        } else {
            EffectsAtEnd(span, at, rate);
            if (!(span.end == RouteSpan::Stop && RunOn(endTau))) {
                active_ = false;
                if (stretched_)
                    EndStretched();
            }
        }
    }
}

void AudioRenderer::RenderVoices(float* frames, unsigned count, unsigned rate, float gain)
{
    size_t kept = 0;
    for (size_t n = 0; n < voiceCount_; ++n) {
        Voice& v = voices_[n];
        const int64_t first = std::max<int64_t>(0, v.startFrame);
        for (int64_t i = first; i < count && v.remaining > 0; ++i, --v.remaining) {
            const float env = static_cast<float>(v.remaining / (clickSeconds * rate));
            const float x = static_cast<float>(std::sin(v.phase)) * v.amplitude * env * gain;
            v.phase += v.step;
            frames[2 * i] += x;
            frames[2 * i + 1] += x;
        }
        v.startFrame = std::max<int64_t>(0, v.startFrame - count);
        if (v.remaining > 0)
            voices_[kept++] = v;
    }
    voiceCount_ = kept;
}

bool AudioRenderer::Placement(uint64_t& generation, double& routeSeconds) const
{
    generation = generation_;
    // Run on into the next song, this song's path goes on until the engine hands over.
    routeSeconds = ranOn_ ? tau_ + ranOnFrom_ : tau_;
    return active_ && route_;
}

bool AudioRenderer::Render(const Snapshot& s, float* frames, unsigned count, unsigned rate, int64_t firstNs,
                           float* const* buses, size_t busCount)
{
    std::fill(frames, frames + count * 2, 0.0f);
    for (size_t b = 0; b < busCount; ++b)
        std::fill(buses[b], buses[b] + count * 2, 0.0f);
    if (rate == 0)
        return false;
    tailRate_ = rate;
    bool drop = false;
    bool newPath = s.generation != generation_;
    Repoint(releases_, runOn_, s.runOn); // running on, the renderer follows its own path until the engine's next one
    // A path is placed once; after that it advances by samples and the
    // engine's position follows what is heard.
    const double tauNow = s.route ? (firstNs - s.route->anchorNs) / 1e9 : 0.0;
    const double skip = std::exchange(skipSeconds_, 0.0);
    if (skip > 0 && !newPath && !ranOn_ && active_ && s.advancing) {
        // Faded in from the silence the device left; a stretched path's
        // lanes start afresh there.
        tailLeft_ = 0;
        Adopt(s, tau_ + skip);
        SeatLanes(true, rate);
    }
    if (newPath) {
        drop = s.generation != generation_ && !s.smooth;
        // A replaced path is dropped with a short fade by the output; one that
        // continues (tempo, edits, drift) is crossfaded here, or by the
        // stretcher's lanes when it went through the stretcher.
        const bool wasStretched = stretched_ && lanes_ && lanes_->Sounding();
        if (!drop && !wasStretched)
            StartTail();
        else
            tailLeft_ = 0;
        const float fade = s.generation != generation_ ? s.fade : fadeFrom_;
        // A path held back for its first chunks starts where it was to start.
        const bool awaited = s.generation == awaited_;
        generation_ = s.generation;
        ranOn_ = false;
        Adopt(s, awaited ? std::min(tauNow, 0.0) : tauNow);
        fadeFrom_ = fade;
        transposition_ = s.transposition;
        transpositions_ = s.transpositions;
        stretched_ = WantsStretch(s);
        SeatLanes(drop, rate);
    } else if (!ranOn_) {
        Repoint(releases_, route_, s.route); // the same path, perhaps extended
        const bool stems = s.stems != stems_;
        if (stems) {
            // The stems arrived while the path was playing: they fade in.
            Repoint(releases_, stems_, s.stems);
            fadeInTotal_ = fadeInLeft_ = static_cast<int>(crossfadeSeconds * rate);
        }
        transposition_ = s.transposition;
        transpositions_ = s.transpositions;
        const bool stretch = WantsStretch(s);
        if (stretch != stretched_ || (stretch && stems)) {
            if (!stretched_)
                StartTail(); // the plain mix fades out under the stretched one
            stretched_ = stretch;
            SeatLanes(false, rate);
        } else if (lanes_ && lanes_->Sounding()) {
            lanes_->Follow(route_); // the path extended
        }
    }
    FollowEffects(s, newPath, rate, firstNs);
    if (count == 0) {
        PublishWants(s);
        return drop; // a new path placed before there is room for it
    }
    blockCount_ = count;
    UpdateGains(s);

    RenderTail(frames, 0, count);
    unsigned at = 0;
    RenderSpans(frames, count, rate, at);
    if (!stretched_ && lanes_)
        lanes_->AddTo(frames, count); // what the stretcher held fades out
    else if (!active_ && lanes_)
        lanes_->AddTo(frames + 2 * at, count - at); // past a hold or the end
    RenderVoices(frames, count, rate, s.click);
    effects_.Render(cues_ ? cues_->bank : nullptr, frames, count, rate, s.busPaths, buses, busCount);
    PublishWants(s);
    AskStretchers(s, rate);

    for (unsigned i = 0; i < count; ++i) {
        const float g = fadeFrom_ + (s.fade - fadeFrom_) * (i + 1) / count;
        frames[2 * i] *= g;
        frames[2 * i + 1] *= g;
        for (size_t b = 0; b < busCount; ++b) {
            buses[b][2 * i] *= g;
            buses[b][2 * i + 1] *= g;
        }
    }
    fadeFrom_ = s.fade;
    return drop;
}

} // namespace kivo::player

namespace kivo::player {

std::shared_ptr<const Route> AudioRenderer::RunOnRoute(const SongTiming& timing, uint32_t startTick)
{
    auto route = std::make_shared<Route>();
    RouteSpan span;
    span.from = startTick;
    const double to = timing.TickAtExact(timing.SecondsAt(startTick) + 4.0);
    span.to = std::max(span.from, std::min(timing.Length(), static_cast<uint32_t>(to)));
    span.beatAtFrom = true;
    span.end = RouteSpan::Stop;
    route->spans.push_back(span);
    route->complete = true;
    return route;
}

bool AudioRenderer::RunOn(double endTau)
{
    if (!runOn_ || !runOn_->timing || !runOn_->stems || !runOn_->route || !route_ || ranOn_)
        return false;
    const Snapshot::RunOn& next = *runOn_;
    // Its short path, made ahead, plays on from where this one ends.
    const RouteSpan& span = next.route->spans.front();
    Repoint(releases_, timing_, next.timing);
    Repoint(releases_, stems_, next.stems);
    Repoint(releases_, route_, next.route);
    span_ = 0;
    tau_ -= endTau;
    ranOn_ = true;
    ranOnFrom_ = endTau;
    gainsFor_ = stems_.get();
    GainsOf(stems_.get(), next.mix, gainsTo_);
    gainsFrom_ = gainsTo_;
    const auto& beats = timing_->Beats(true);
    nextBeat_ = static_cast<size_t>(
        std::lower_bound(beats.begin(), beats.end(), span.from,
                         [](const BeatRecord& b, uint32_t t) { return b.tick < t; })
        - beats.begin());
    // This song's lane fades out over what follows its end, under the next one.
    transpositions_.clear(); // the ranges were this song's
    if (stretched_)
        lanes_->RunOn(SettingsAt(span.from), FeedHere());
    return true;
}

void AudioRenderer::WantFrom(const SongStems& stems, double audioFrom, double seconds,
                             std::vector<int64_t>& chunks) const
{
    const double perChunk = static_cast<double>(SongStems::chunkFrames) / stems.Rate();
    const int64_t first = static_cast<int64_t>(std::floor(std::max(0.0, audioFrom) / perChunk));
    const int64_t last = static_cast<int64_t>(std::floor(std::max(0.0, audioFrom + seconds) / perChunk));
    for (int64_t c = first; c <= last && chunks.size() < maxWants; ++c)
        if (std::find(chunks.begin(), chunks.end(), c) == chunks.end())
            chunks.push_back(c);
}

void AudioRenderer::PublishWants(const Snapshot& s)
{
    const bool tail = tailLeft_ > 0 && tailStems_ == stems_;
    WantKey key{stems_.get(), route_.get(), s.runOn ? s.runOn->stems.get() : nullptr, span_, -1, active_, tail};
    const double base = stems_ ? stems_->AudioStartSeconds() : 0.0;
    double at = 0;
    if (active_ && route_ && span_ < route_->spans.size())
        at = AudioAt(route_->spans[span_], std::max(tau_, route_->spans[span_].startSeconds));
    else if (s.timing)
        at = s.timing->AudioSecondsAtExact(s.cueTick) - base;
    if (stems_)
        key.chunk = static_cast<int64_t>(std::floor(at * stems_->Rate() / SongStems::chunkFrames));
    if (key == wantKey_)
        return;
    wantKey_ = key;
    if (stems_) {
        wants_.clear();
        if (tail) // the side a jump left still fades out
            WantFrom(*stems_, tailAudio_, tailLeft_ * tailStep_ + 1.0 / stems_->Rate(), wants_);
        if (key.active && stretched_) {
            // A lane that switches here first runs over the audio just before.
            const double preroll = static_cast<double>(StretchLanes::prerollFrames) / tailRate_;
            WantFrom(*stems_, at - preroll, preroll, wants_);
        }
        if (key.active) {
            // Along the path ahead, over its jumps. Stretched, a lane is fed
            // ahead of what it plays, on past a span's end as it fades, and
            // the one that takes over is primed on the audio before the target.
            const double preroll = stretched_ ? static_cast<double>(StretchLanes::prerollFrames) / tailRate_ : 0.0;
            double budget = readAheadSeconds;
            for (size_t i = span_; i < route_->spans.size() && budget > 0; ++i) {
                const RouteSpan& span = route_->spans[i];
                const double from = i == span_ ? at : AudioAt(span, span.startSeconds);
                const double end = timing_->AudioSecondsAtExact(span.to) - base;
                const double seconds = std::min(std::max(0.0, end - from), budget);
                if (i != span_ && preroll > 0)
                    WantFrom(*stems_, from - preroll, preroll, wants_);
                WantFrom(*stems_, from, seconds + (seconds < budget ? jumpMarginSeconds + preroll : 0.0), wants_);
                budget -= seconds;
                if (span.end == RouteSpan::Hold && seconds < budget)
                    WantFrom(*stems_, end, cueSeconds, wants_); // where an exit from the hold goes on
                if (span.end != RouteSpan::Jump)
                    break;
            }
        } else {
            WantFrom(*stems_, at, cueSeconds, wants_);
        }
        stems_->Want(wants_);
    }
    if (s.runOn && s.runOn->stems && s.runOn->timing && s.runOn->stems != stems_) {
        const SongStems& next = *s.runOn->stems;
        head_.clear();
        WantFrom(next, s.runOn->timing->AudioSecondsAtExact(s.runOn->startTick) - next.AudioStartSeconds(), cueSeconds,
                 head_);
        next.Want(head_);
    }
}

bool AudioRenderer::Awaits(const Snapshot& s)
{
    if (!s.advancing || s.smooth || s.generation == generation_ || !s.stems || !s.timing || !s.route)
        return false;
    const SongStems& stems = *s.stems;
    const double at = s.timing->AudioSecondsAtExact(s.cueTick) - stems.AudioStartSeconds();
    head_.clear();
    WantFrom(stems, at, 2.0 * SongStems::chunkFrames / stems.Rate(), head_);
    bool ready = true;
    for (int64_t c : head_)
        ready = ready && stems.Resident(c);
    if (!ready) {
        awaited_ = s.generation;
        stems.Want(head_);
        wantKey_ = WantKey{}; // the path's own wants once it renders
    }
    return !ready;
}

} // namespace kivo::player
