#pragma once

#include "effects/effect_cues.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo::player {

class EffectBank;

// The sound effects that sound: a fixed pool of voices, each playing one
// effect's audio at its own speed and pitch with its gain, pan and fades,
// on the main output or its path's bus. Frames are counted from the start
// of the block being rendered. Nothing here allocates.
class EffectVoices
{
public:
    static constexpr size_t maxVoices = 32;

    void Clear();
    // From its start, at frame at (later blocks too); a range voice is known by its range.
    void StartPoint(const EffectBank& bank, uint32_t effect, int64_t at, unsigned rate);
    void StartRange(const EffectBank& bank, const EffectCues::Range& range, int64_t at, unsigned rate);
    bool Sounding(const EffectCues::Range& range) const;
    // A short fade from frame at; a range that reached its end fades with its own fade-out.
    void StopRange(const EffectBank& bank, const EffectCues::Range& range, int64_t at, bool ownFade, unsigned rate);
    void StopPoints(int64_t at, unsigned rate);
    // Cues were rebuilt: a range voice whose range is gone stops.
    void KeepRangesOf(const EffectCues& cues, unsigned rate);

    // The last frames rendered are not heard (the output drops them): back
    // to where the voices were before them.
    void Rewind(int64_t frames, unsigned rate);
    // Paused: the voices keep their place and are silent until Resume,
    // which starts them shift frames on (before: negative).
    void Freeze() { frozen_ = true; }
    bool Frozen() const { return frozen_; }
    // Nothing sounds, nor will until a voice starts or play resumes.
    bool Quiet() const
    {
        if (frozen_)
            return true;
        for (const Voice& v : voices_)
            if (v.used)
                return false;
        return true;
    }
    void Resume(int64_t shift, unsigned rate);

    void Render(const EffectBank* bank, float* frames, unsigned count, unsigned rate,
                const std::vector<std::string>& busPaths, float* const* buses, size_t busCount);

private:
    struct Voice
    {
        bool used = false;
        bool range = false;
        uint32_t effect = 0;
        uint32_t start = 0; // a range voice's range
        uint32_t end = 0;
        bool loop = false;
        float left = 1.0f;
        float right = 1.0f;
        double fadeInFrames = 0;
        double fadeOutSeconds = 0;
        int64_t delay = 0; // frames of the block before it starts
        double pos = 0;    // seconds into the effect's audio
        int64_t age = 0;   // frames it has played
        bool stopping = false;
        int64_t stopDelay = 0;
        int stopTotal = 0;
        int stopLeft = 0;
        int resumeTotal = 0;
        int resumeLeft = 0;
    };

    Voice& Take();
    void Begin(Voice& v, const EffectBank& bank, uint32_t effect, int64_t at, unsigned rate);
    static void StopVoice(Voice& v, int64_t at, double seconds, unsigned rate);
    void RenderVoice(Voice& v, const EffectBank& bank, float* out, unsigned count, unsigned rate);

    std::array<Voice, maxVoices> voices_{};
    bool frozen_ = false;
};

} // namespace kivo::player
