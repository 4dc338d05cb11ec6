/*
 * Mixes metronome clicks and recorded stems into interleaved stereo float buffers. SetSnapshot
 * stores the play state under a mutex; Render copies it, turns clock time into a span of ticks,
 * adds the clicks and stems of that span, then applies master gain and fade. Click voices, the
 * last end tick and the last fade carry over from one Render to the next outside the lock, so
 * calls to Render must not overlap.
 */
#include "audio_renderer.h"

#include <algorithm>
#include <cmath>

namespace kivo::player {

namespace {
constexpr double twoPi = 6.283185307179586;
constexpr double clickSeconds = 0.03;
} // namespace

// Render subtracts the snapshot's anchorNs from this clock's time, so both must come from the same
// clock.
AudioRenderer::AudioRenderer(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock))
{
}

// Raw 127 gives 0 dB and gain 1; raw 64 gives about -11.9 dB and gain 0.25. Zero is handled apart
// because its logarithm is not finite.
float AudioRenderer::GainOfRaw(uint8_t raw)
{
    if (raw == 0)
        return 0.0f;
    // The mixer's scale: raw = 127 * exp(0.0575 * dB).
    const double db = std::log(raw / 127.0) / 0.0575;
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

void AudioRenderer::SetSnapshot(Snapshot snapshot)
{
    std::lock_guard<std::mutex> guard(mutex_);
    snapshot_ = std::move(snapshot);
}

void AudioRenderer::Render(float* frames, unsigned count, unsigned sampleRate)
{
    std::fill(frames, frames + count * 2, 0.0f);
    Snapshot s;
    {
        std::unique_lock<std::mutex> guard(mutex_, std::try_to_lock);
        if (!guard.owns_lock()) {
            // The engine is changing state; a silent buffer is better than a wait here.
            return;
        }
        // With its own copy, the whole buffer is computed from one consistent state and without
        // holding the lock.
        s = snapshot_;
    }
    const double rate = sampleRate;

    if (s.advancing && s.timing) {
        const SongTiming& timing = *s.timing;
        const double anchorSeconds = timing.SecondsAt(s.anchorTick);
        const double nowSeconds = anchorSeconds + (clock_->NowNs() - s.anchorNs) / 1e9;
        uint32_t startTick = std::min(timing.TickAt(nowSeconds), s.endTick);
        // Continue where the last buffer ended unless the engine jumped.
        if (s.generation == renderedGeneration_ && startTick < lastEndTick_ && lastEndTick_ - startTick < 480)
            startTick = lastEndTick_;
        const double startSeconds = timing.SecondsAt(startTick);
        const double endSeconds = startSeconds + count / rate;
        const uint32_t endTick = std::min(timing.TickAt(endSeconds), s.endTick);
        renderedGeneration_ = s.generation;
        lastEndTick_ = endTick;

        // Click voices for the beats in this buffer.
        const auto& beats = timing.Beats(true);
        auto it = std::lower_bound(beats.begin(), beats.end(), startTick,
                                   [](const BeatRecord& r, uint32_t t) { return r.tick < t; });
        // The span excludes endTick: a beat exactly there is left to the next buffer, which
        // continues from that tick, so it clicks once.
        for (; it != beats.end() && it->tick < endTick; ++it) {
            Voice v;
            v.startFrame = static_cast<int64_t>((timing.SecondsAt(it->tick) - startSeconds) * rate);
            v.remaining = static_cast<int>(clickSeconds * rate);
            v.step = twoPi * (it->beat == 1 ? 1760.0 : 1320.0) / rate;
            v.amplitude = it->beat == 1 ? 0.9f : 0.6f;
            voices_.push_back(v);
        }

        // Stems, read at the speed the tempo scale gives.
        if (s.stems && !s.stems->stems.empty()) {
            const double audioStart = timing.AudioSecondsAt(startTick) - s.stems->audioStartSeconds;
            const double audioEnd = timing.AudioSecondsAt(endTick) - s.stems->audioStartSeconds;
            for (const Stem& stem : s.stems->stems) {
                const AudioClip& clip = stem.clip;
                float left = 0, right = 0;
                for (const TrackMix& m : s.mix)
                    if (m.trackId == stem.trackId) {
                        left = m.left;
                        right = m.right;
                    }
                if ((left == 0 && right == 0) || clip.Frames() == 0)
                    continue;
                const double from = audioStart * clip.sampleRate;
                // Clip frames per output frame. With clip and output at the same rate, a tempo
                // scale of 2 gives a step of about 2, so the pitch rises with the speed.
                const double step = (audioEnd - audioStart) * clip.sampleRate / count;
                const size_t frameCount = clip.Frames();
                const unsigned ch = clip.channels;
                for (unsigned i = 0; i < count; ++i) {
                    const double pos = from + i * step;
                    if (pos < 0)
                        continue;
                    const size_t idx = static_cast<size_t>(pos);
                    // Interpolation needs the following frame too, so reading stops before the
                    // clip's last one.
                    if (idx + 1 >= frameCount)
                        break;
                    const float frac = static_cast<float>(pos - idx);
                    const float* a = &clip.samples[idx * ch];
                    const float* b = &clip.samples[(idx + 1) * ch];
                    const float l = a[0] + (b[0] - a[0]) * frac;
                    const float r = ch > 1 ? a[1] + (b[1] - a[1]) * frac : l;
                    frames[2 * i] += l * left;
                    frames[2 * i + 1] += r * right;
                }
            }
        }
    } else {
        // Forgets the rendered generation so that the next start takes its position from the
        // clock, not from lastEndTick_.
        renderedGeneration_ = ~0ull;
    }

    // Clicks ring out even after a stop.
    for (Voice& v : voices_) {
        const int64_t first = std::max<int64_t>(0, v.startFrame);
        // A click may span buffers: at 48000 Hz it lasts 1440 frames, so one starting at frame 500
        // of 512 plays 12 and keeps 1428. Phase and remaining persist, and startFrame drops to 0
        // for the next buffer.
        for (int64_t i = first; i < count && v.remaining > 0; ++i, --v.remaining) {
            const float env = static_cast<float>(v.remaining / (clickSeconds * rate));
            const float x = static_cast<float>(std::sin(v.phase)) * v.amplitude * env * s.click;
            v.phase += v.step;
            frames[2 * i] += x;
            frames[2 * i + 1] += x;
        }
        v.startFrame = std::max<int64_t>(0, v.startFrame - count);
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.remaining <= 0; }),
                  voices_.end());

    float peak = 0;
    // While advancing, the generation was recorded above, so the gain ramps from the previous
    // fade: 1 to 0.5 over four frames gives 0.875, 0.75, 0.625, 0.5. Otherwise s.fade applies at
    // once.
    const float from = s.generation == renderedGeneration_ ? lastFade_ : s.fade;
    for (unsigned i = 0; i < count; ++i) {
        const float g = s.master * (from + (s.fade - from) * (i + 1) / count);
        frames[2 * i] = std::clamp(frames[2 * i] * g, -1.0f, 1.0f);
        frames[2 * i + 1] = std::clamp(frames[2 * i + 1] * g, -1.0f, 1.0f);
        peak = std::max(peak, std::max(std::fabs(frames[2 * i]), std::fabs(frames[2 * i + 1])));
    }
    lastFade_ = s.fade;
    const int milli = static_cast<int>(peak * 1000.0f + 0.5f);
    int seen = level_.load();
    // Only raises level_, in thousandths of full scale; a failed exchange reloads seen, so a
    // higher value stored meanwhile is kept.
    while (milli > seen && !level_.compare_exchange_weak(seen, milli)) {
    }
}

} // namespace kivo::player
