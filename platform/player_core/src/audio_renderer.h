#pragma once

#include "kivo_player_core/clock.h"
#include "kivo_player_core/song_timing.h"
#include "kivo_player_core/wav_file.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kivo::player {

struct Stem
{
    uint16_t trackId = 0;
    AudioClip clip;
};

// The recorded stems of one song; sample 0 sounds at the audio start tick.
struct SongStems
{
    std::vector<Stem> stems;
    double audioStartSeconds = 0; // unscaled seconds of the audio start tick
};

// Mixes the click and the stems for the output device.
class AudioRenderer
{
public:
    struct TrackMix
    {
        uint16_t trackId = 0;
        float left = 0;
        float right = 0;
    };
    struct Snapshot
    {
        bool advancing = false;
        uint32_t anchorTick = 0;
        int64_t anchorNs = 0;
        uint32_t endTick = 0;
        std::shared_ptr<const SongTiming> timing;
        std::shared_ptr<const SongStems> stems;
        std::vector<TrackMix> mix;
        float click = 0.5f;
        float master = 1.0f;
        float fade = 1.0f;
        uint64_t generation = 0; // changes at every jump or song change
    };

    explicit AudioRenderer(std::shared_ptr<Clock> clock);
    void SetSnapshot(Snapshot snapshot);
    void Render(float* frames, unsigned count, unsigned sampleRate);
    // Peak since the last call, thousandths of full scale.
    int TakeLevel() { return level_.exchange(0); }

    // 0..127 to a gain on the mixer's scale; 0 is silence.
    static float GainOfRaw(uint8_t raw);

private:
    struct Voice
    {
        int64_t startFrame = 0; // relative to the buffer
        int remaining = 0;
        double phase = 0;
        double step = 0;
        float amplitude = 0;
    };

    std::shared_ptr<Clock> clock_;
    std::mutex mutex_;
    Snapshot snapshot_;
    uint64_t renderedGeneration_ = ~0ull;
    uint32_t lastEndTick_ = 0;
    float lastFade_ = 1.0f;
    std::vector<Voice> voices_;
    std::atomic<int> level_{0};
};

} // namespace kivo::player
