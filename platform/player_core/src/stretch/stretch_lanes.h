#pragma once

#include "stretch/mix_stretcher.h"
#include "show/play_route.h"
#include "rings/release_queue.h"
#include "stretch/stretcher_pool.h"
#include "stems/song_stems.h"

#include "kivo_player_core/song_timing.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace kivo::player {

// What a stretcher is fed: a path's stems along its route from a tick on,
// after some frames of the audio just before that tick.
struct StretchFeed
{
    std::shared_ptr<const SongTiming> timing;
    std::shared_ptr<const SongStems> stems;
    std::shared_ptr<const Route> route;
    size_t span = 0;
    double tick = 0;
    size_t preroll = 0;
    bool done = false; // the route has ended: silence from here on
};

struct StretchSettings
{
    double timeRatio = 1.0;
    double pitchScale = 1.0;
    bool operator==(const StretchSettings& o) const
    {
        return timeRatio == o.timeRatio && pitchScale == o.pitchScale;
    }
    bool operator!=(const StretchSettings& o) const { return !(*this == o); }
    bool Plain() const { return timeRatio == 1.0 && pitchScale == 1.0; }
};

// The stretched mix across changes of tempo scale or pitch and across an
// attacca join. A stretcher applies new settings to the audio it already
// holds, and its delay moves with them, so one that changes settings on the
// way lands the change early or late. Instead each setting gets a stretcher
// of its own (a lane): started a little ahead on the audio before the change,
// lined up with the output, and crossfaded in at the change's frame. A lane
// is fed on past the end of its span: at a jump, a hold or an attacca join
// it fades out over that audio, as the plain mix does, and at a jump a lane
// primed on the audio before the jump's target fades in under it.
// A lane at tempo 1.0 without transposition plays its feed as it is: a
// stretcher (megabytes each) is made only for a lane that stretches, and
// let go when that lane falls silent.
class StretchLanes
{
public:
    // Fills frames interleaved stereo frames of the feed and moves it on.
    using Fill = std::function<void(StretchFeed&, float*, size_t)>;
    static constexpr size_t crossfadeFrames = 256;
    // The most audio before its first frame a lane is primed on.
    static constexpr size_t prerollFrames = 8192;

    // Stretchers come from the pool where there is one (made aside, ahead).
    // What a lane lets go of goes to releases, to be freed elsewhere.
    StretchLanes(unsigned rate, Fill fill, StretcherPool* pool = nullptr, ReleaseQueue* releases = nullptr);
    ~StretchLanes();

    unsigned Rate() const { return rate_; }
    // Another device rate: every lane stops, their stretchers go back.
    void SetRate(unsigned rate);
    // The lane that follows the path, if any, and its settings.
    bool Sounding() const { return main_ != nullptr; }
    StretchSettings Settings() const;
    // A lane that sounds or runs in goes through a stretcher, at these settings.
    bool Stretching(StretchSettings& settings) const;

    // A new place in the music: every lane stops; the feed's tick is heard
    // at the next frame, faded in.
    void Restart(const StretchSettings& s, StretchFeed feed);
    // From the next frame on the feed plays at s; what sounded fades out
    // under it. The feed's tick is heard at the next frame. key names the
    // change (its tick): a lane prepared for it takes over as it is.
    void Switch(const StretchSettings& s, StretchFeed feed, double key = -1.0);
    // A switch to come: its lane runs in over the next blocks, a little at
    // a time, instead of all at once at the switch.
    void Prepare(const StretchSettings& s, StretchFeed feed, double key);
    bool Prepared(double key, const StretchSettings& s) const;
    // The next song of a run-on from the next frame on; the ending song's
    // lane fades out under it.
    void RunOn(const StretchSettings& s, StretchFeed feed);
    // The path no longer goes through the stretcher: its lane fades out.
    void Release();
    void Stop();
    // The path the lane follows was extended.
    void Follow(const std::shared_ptr<const Route>& route);

    // A lane waits for a stretcher and the pool has none for it yet.
    bool Awaiting() const;

    // Adds count frames of every lane into interleaved stereo frames.
    void AddTo(float* interleaved, size_t count);

    // Lanes of all players that started stretched with no stretcher at hand
    // and stayed silent until the pool gave one.
    static inline std::atomic<uint64_t> startsWithout{0};

private:
    struct Lane
    {
        enum Role { Idle, Main, Fading, Pending };
        std::unique_ptr<MixStretcher> stretcher;
        StretchFeed feed;
        StretchSettings settings;
        Role role = Idle;
        float level = 1.0f;
        float target = 1.0f;
        size_t rampLeft = 0; // frames over which level moves to target
        double key = -1.0;   // Pending: the switch it is for
        bool waiting = false; // stretched, but no stretcher was at hand yet
        double owed = 0;      // feed frames a waiting lane is behind, below one
    };

    Lane& FreeLane(const StretchSettings& s);
    void DropPending();
    void Start(Lane& lane, const StretchSettings& s, StretchFeed feed, bool primed);
    void Prime(Lane& lane, bool primed);
    bool Supplied(Lane& lane);
    void SkipSilent(Lane& lane, size_t frames);
    void FadeOut(Lane& lane);
    void Pull(Lane& lane, float* interleaved, size_t count);
    void RunIn(Lane& lane, size_t frames);
    void Feed(Lane& lane, size_t frames);
    size_t Add(Lane& lane, float* interleaved, size_t frames, float gain, float step);
    void LetGo();

    unsigned rate_;
    Fill fill_;
    StretcherPool* pool_;
    ReleaseQueue* releases_;
    std::array<Lane, 3> lanes_;
    Lane* main_ = nullptr;
    std::vector<float> feed_;
};

} // namespace kivo::player
