#pragma once

#include "effects/effect_cues.h"
#include "effects/effect_voices.h"
#include "show/play_route.h"
#include "rings/release_queue.h"
#include "stems/song_stems.h"
#include "stretch/stretch_lanes.h"

#include "kivo_player_core/song_timing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kivo::player {

// Renders the played path block by block, advancing by samples: the stems
// and the click follow the route the engine hands over, jumps are
// crossfaded, and the clock is consulted only to place a new route.
class AudioRenderer
{
public:
    struct TrackMix
    {
        uint16_t trackId = 0;
        float left = 0;
        float right = 0;
    };
    struct TranspositionRange
    {
        uint32_t start = 0;
        uint32_t end = 0;
        int semitones = 0;
    };
    AudioRenderer();

    struct Snapshot
    {
        int transposition = 0; // semitones, everywhere
        std::vector<TranspositionRange> transpositions;
        bool advancing = false;
        uint64_t generation = 0; // changes whenever the path is replaced
        bool smooth = false;     // the new path continues the old one (tempo, edits)
        std::shared_ptr<const SongTiming> timing;
        std::shared_ptr<const SongStems> stems;
        std::shared_ptr<const Route> route;
        std::vector<TrackMix> mix;
        float click = 0.5f;
        float fade = 1.0f;
        uint32_t cueTick = 0; // where the path starts, or where play would start
        // The next song of an attacca run-on, played on from the song's end.
        struct RunOn
        {
            std::shared_ptr<const SongTiming> timing;
            std::shared_ptr<const SongStems> stems;
            uint32_t startTick = 0;
            std::vector<TrackMix> mix;
            std::shared_ptr<const Route> route; // RunOnRoute's, made where the snapshot is
        };
        std::shared_ptr<const RunOn> runOn;
        // Output paths with a stream of their own: bus k + 1 plays the path
        // busPaths[k]; a path not listed plays on the main output (bus 0).
        std::vector<std::string> busPaths;
        // Sound effects: the song's cues. A new epoch (a seek, a stop,
        // another song) silences what sounds; paused, effects keep their
        // place until play goes on.
        std::shared_ptr<const EffectCues> effects;
        uint64_t effectEpoch = 0;
        bool paused = false;
        int64_t changedNs = 0; // when this generation began, on the engine's clock
    };

    // Renders count frames whose first is heard at firstNs on the engine's
    // clock. Returns true when audio queued for an older path is to be dropped.
    // buses[k] (count stereo frames each) is the stream of busPaths[k]; all
    // are filled, with silence where nothing plays.
    bool Render(const Snapshot& s, float* frames, unsigned count, unsigned rate, int64_t firstNs,
                float* const* buses = nullptr, size_t busCount = 0);
    // The path being rendered and its route time at the next frame; false
    // when none sounds (stopped, held, past its end).
    bool Placement(uint64_t& generation, double& routeSeconds) const;
    // No path, click, crossfade or effect sounds, nor will before the next
    // snapshot; a fading stretcher lane shows in the frames alone.
    bool Quiet() const
    {
        return !active_ && tailLeft_ <= 0 && voiceCount_ == 0 && effects_.Quiet();
    }

    // The snapshot starts a new path whose first stem chunks are not decoded
    // yet; asks the reader for them. The render thread may hold the path back
    // a moment, while what the device has queued is dropped anyway; the path
    // then starts where it was to, a little later, and is heard there.
    bool Awaits(const Snapshot& s);

    // A run-on's short path from the next song's start; placed by the
    // renderer where this song ends, so its anchor is not read.
    static std::shared_ptr<const Route> RunOnRoute(const SongTiming& timing, uint32_t startTick);

    // The device fell behind the clock by this much and will not catch up:
    // the playing path goes on that much further along at the next block,
    // as from a seek within it. Nothing when it does not advance.
    void SkipAhead(double seconds) { skipSeconds_ += seconds; }

    // A stretched lane waits for a stretcher the pool has not made yet.
    bool AwaitsStretcher() const { return lanes_ && lanes_->Awaiting(); }

    // The settings a path starts at, at its cue; plain when it is not stretched.
    static StretchSettings CueSettings(const Snapshot& s);
    // Before the first render, where the renderer is made: stretchers come
    // from the pool, made ahead on a thread of its own; what it lets go of
    // goes to releases, to be freed elsewhere. Its stretcher lanes are made here.
    void Attach(StretcherPool* pool, ReleaseQueue* releases);

    // 0..127 to a gain on the mixer's scale; 0 is silence.
    static float GainOfRaw(uint8_t raw);

private:
    struct Voice
    {
        int64_t startFrame = 0; // relative to the block
        int remaining = 0;
        double phase = 0;
        double step = 0;
        float amplitude = 0;
    };
    struct Envelope
    {
        double start = 1.0;
        double step = 0.0;
    };

    void Adopt(const Snapshot& s, double tau);
    void StartTail();
    double SpanEndTau(const RouteSpan& span) const;
    double TickAt(const RouteSpan& span, double tau) const;
    double AudioAt(const RouteSpan& span, double tau) const;
    void RenderSpans(float* frames, unsigned count, unsigned rate, unsigned& at);
    void AddBeats(const RouteSpan& span, unsigned offset, unsigned k, unsigned rate, bool includeTo);
    void AddVoice(int64_t frame, uint32_t beat, unsigned rate);
    void RenderTail(float* frames, unsigned offset, unsigned count);
    void MixStems(const SongStems* stems, float* frames, unsigned offset, unsigned k, double audioFrom, double audioStep,
                  Envelope env);
    bool MixStem(const SongStems& stems, size_t si, float* frames, unsigned first, unsigned k, double audioFrom,
                 double audioStep, const float* weight, const float* ramp) const;
    void RenderVoices(float* frames, unsigned count, unsigned rate, float gain);
    void UpdateGains(const Snapshot& s);
    void GainsOf(const SongStems* stems, const std::vector<TrackMix>& mix, std::vector<float>& target) const;
    bool RunOn(double endTau);
    void PublishWants(const Snapshot& s);
    void WantFrom(const SongStems& stems, double audioFrom, double seconds, std::vector<int64_t>& chunks) const;
    bool WantsStretch(const Snapshot& s) const;
    void SeatLanes(bool fresh, unsigned rate);
    void MakeLanes();
    StretchFeed FeedAt(double tau) const;
    StretchFeed FeedHere() const { return FeedAt(tau_); }
    void Fill(StretchFeed& feed, float* frames, size_t count);
    void PullStretched(float* frames, unsigned offset, unsigned k, unsigned rate);
    void JoinStretched(const RouteSpan& span, const RouteSpan& next);
    void EndStretched();
    unsigned NextSwitch(const RouteSpan& span, unsigned from, unsigned k, unsigned rate) const;
    double SwitchFrame(const RouteSpan& span, double tick, unsigned rate) const;
    double ChangeTick(const RouteSpan& span, double look) const;
    void PrepareSwitch(const RouteSpan& span, unsigned k, unsigned rate);
    double LookTick(const RouteSpan& span, unsigned frame, unsigned rate) const;
    StretchSettings SettingsAt(double tick) const;
    StretchSettings SettingsAhead(unsigned rate) const;
    void AskStretchers(const Snapshot& s, unsigned rate);
    double PitchAt(double tick) const;

    uint64_t generation_ = ~0ull;
    bool active_ = false;
    size_t span_ = 0;
    double tau_ = 0;   // route seconds at the next frame
    size_t nextBeat_ = 0;
    std::shared_ptr<const SongTiming> timing_;
    std::shared_ptr<const SongStems> stems_;
    std::shared_ptr<const Route> route_;

    // The old path fading out under the new one.
    int tailLeft_ = 0;
    int tailTotal_ = 0;
    double tailAudio_ = 0;
    double tailStep_ = 0;
    std::shared_ptr<const SongStems> tailStems_;
    int fadeInLeft_ = 0;
    int fadeInTotal_ = 0;

    std::vector<float> gainsFrom_; // per stem, left and right, at the block start
    std::vector<float> gainsTo_;
    std::vector<float> gainsNext_;
    const SongStems* gainsFor_ = nullptr;
    float fadeFrom_ = 1.0f;
    unsigned blockCount_ = 0;
    unsigned tailRate_ = 48000;

    // Tempo scale and transposition: the stems are fed along the route into
    // the stretcher ahead of what it gives back.
    std::unique_ptr<StretchLanes> lanes_;
    StretcherPool* pool_ = nullptr;
    ReleaseQueue* releases_ = nullptr;
    bool stretched_ = false;
    int transposition_ = 0;
    std::vector<TranspositionRange> transpositions_;

    // Attacca: the next song once this one's end is rendered, until the
    // engine hands over its path.
    std::shared_ptr<const Snapshot::RunOn> runOn_;
    bool ranOn_ = false;
    double skipSeconds_ = 0;
    double ranOnFrom_ = 0; // this song's route time where the next one began
    uint64_t awaited_ = ~0ull; // a path held back for its first chunks
    std::vector<int64_t> wants_;
    std::vector<int64_t> head_; // a path's or a run-on's first chunks
    struct WantKey
    {
        const void* stems = nullptr;
        const void* route = nullptr;
        const void* runOn = nullptr;
        size_t span = 0;
        int64_t chunk = -1;
        bool active = false;
        bool tail = false;
        bool operator==(const WantKey& o) const
        {
            return stems == o.stems && route == o.route && runOn == o.runOn && span == o.span && chunk == o.chunk
                && active == o.active && tail == o.tail;
        }
    } wantKey_;

    std::array<Voice, 16> voices_{};
    size_t voiceCount_ = 0;

    // Sound effects, placed along the route like the click.
    void FollowEffects(const Snapshot& s, bool newPath, unsigned rate, int64_t firstNs);
    void SeatEffectCursor(double tick);
    void EffectsAlong(const RouteSpan& span, unsigned offset, unsigned k, unsigned rate);
    void EffectsAtJump(const RouteSpan& span, const RouteSpan& next, unsigned at, unsigned rate);
    void EffectsAtEnd(const RouteSpan& span, unsigned at, unsigned rate);
    void EvaluateRanges(double tick, int64_t at, unsigned rate, const RouteSpan* passed);
    EffectVoices effects_;
    const EffectCues* cues_ = nullptr; // the current snapshot's
    uint64_t cuesVersion_ = ~0ull;
    uint64_t effectEpoch_ = ~0ull;
    size_t nextEffect_ = 0;
};

} // namespace kivo::player
