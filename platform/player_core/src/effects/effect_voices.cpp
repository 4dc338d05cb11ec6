/*
 * Mixes the sounding effects into the output, each held by a voice from a limited set. Starting a
 * cue claims a voice and takes pan, gain and fades from the bank; Render then adds the voices to
 * the main frames or to their buses. A voice counts its start delay, age, stop and resume in
 * output frames but keeps its place in the audio in seconds, so the audio's rate may differ from
 * the output's. Offsets given as at count from the start of the next block rendered. Rewind and
 * Resume move voices back or on in time.
 */
#include "effects/effect_voices.h"

#include "effects/effect_bank.h"

#include <algorithm>
#include <cmath>

namespace kivo::player {

namespace {
constexpr double shortFadeSeconds = 0.01;
constexpr double resumeFadeSeconds = 0.005;
constexpr double quarterPi = 0.7853981633974483;
constexpr double sqrt2 = 1.4142135623730951;
} // namespace

void EffectVoices::Clear()
{
    for (Voice& v : voices_)
        v.used = false;
    frozen_ = false;
}

// The caller must overwrite the voice returned: it may still hold the one that gave way.
EffectVoices::Voice& EffectVoices::Take()
{
    for (Voice& v : voices_)
        if (!v.used)
            return v;
    // Full: the point voice that has sounded longest gives way, else the oldest of all.
    Voice* oldest = nullptr;
    for (Voice& v : voices_)
        if (!v.range && (!oldest || v.age > oldest->age))
            oldest = &v;
    if (!oldest)
        for (Voice& v : voices_)
            if (!oldest || v.age > oldest->age)
                oldest = &v;
    return *oldest;
}

void EffectVoices::Begin(Voice& v, const EffectBank& bank, uint32_t effect, int64_t at, unsigned rate)
{
    const SoundEffectData& fx = bank.Effect(effect);
    v = Voice{};
    v.used = true;
    v.effect = effect;
    v.loop = fx.loop;
    // The mixer's pan law: both sides at full gain in the centre.
    const double p = (std::clamp(fx.pan, -1.0, 1.0) + 1.0) * quarterPi;
    const double gain = std::max(0.0, fx.gain);
    // pan 0 gives p = pi/4 and cos(p) * sqrt2 = 1 on both sides; pan -1 gives p = 0, so left is
    // 1.414 and right 0, times the gain.
    v.left = static_cast<float>(gain * std::cos(p) * sqrt2);
    v.right = static_cast<float>(gain * std::sin(p) * sqrt2);
    v.fadeInFrames = std::max(0.0, fx.fadeInSeconds) * rate;
    v.fadeOutSeconds = std::max(0.0, fx.fadeOutSeconds);
    v.delay = std::max<int64_t>(0, at);
}

void EffectVoices::StartPoint(const EffectBank& bank, uint32_t effect, int64_t at, unsigned rate)
{
    if (effect >= bank.Count())
        return;
    Begin(Take(), bank, effect, at, rate);
}

void EffectVoices::StartRange(const EffectBank& bank, const EffectCues::Range& range, int64_t at, unsigned rate)
{
    if (range.effect >= bank.Count())
        return;
    Voice& v = Take();
    Begin(v, bank, range.effect, at, rate);
    // Set after Begin, which resets the whole voice and takes loop from the effect.
    v.range = true;
    v.loop = true; // a range loops until its end
    v.start = range.start;
    v.end = range.end;
}

// A voice already stopping does not count, so the same range can start again while its old voice
// fades.
bool EffectVoices::Sounding(const EffectCues::Range& range) const
{
    for (const Voice& v : voices_)
        if (v.used && v.range && !v.stopping && v.effect == range.effect && v.start == range.start
            && v.end == range.end)
            return true;
    return false;
}

void EffectVoices::StopVoice(Voice& v, int64_t at, double seconds, unsigned rate)
{
    // The first stop stands; a second would set the ramp back to full level.
    if (v.stopping)
        return;
    if (v.delay >= at) {
        v.used = false; // never sounded
        return;
    }
    v.stopping = true;
    v.stopDelay = std::max<int64_t>(0, at);
    // 0.01 s at 48000 makes a ramp of 480 frames. The minimum of 1 keeps RenderVoice from dividing
    // by 0.
    v.stopTotal = v.stopLeft = std::max(1, static_cast<int>(seconds * rate));
}

void EffectVoices::StopRange(const EffectBank& bank, const EffectCues::Range& range, int64_t at, bool ownFade,
                             unsigned rate)
{
    for (Voice& v : voices_)
        if (v.used && v.range && v.effect == range.effect && v.start == range.start && v.end == range.end) {
            const double own = range.effect < bank.Count() ? bank.Effect(range.effect).fadeOutSeconds : 0.0;
            StopVoice(v, at, ownFade && own > 0 ? own : shortFadeSeconds, rate);
        }
}

void EffectVoices::StopPoints(int64_t at, unsigned rate)
{
    for (Voice& v : voices_)
        if (v.used && !v.range)
            StopVoice(v, at, shortFadeSeconds, rate);
}

void EffectVoices::KeepRangesOf(const EffectCues& cues, unsigned rate)
{
    for (Voice& v : voices_) {
        if (!v.used || !v.range)
            continue;
        // Ranges are compared by effect, start and end, not by place, so a rebuilt list in another
        // order still matches.
        const bool kept = std::any_of(cues.ranges.begin(), cues.ranges.end(), [&](const EffectCues::Range& r) {
            return r.effect == v.effect && r.start == v.start && r.end == v.end;
        });
        if (!kept)
            StopVoice(v, 0, shortFadeSeconds, rate);
    }
}

void EffectVoices::Rewind(int64_t frames, unsigned rate)
{
    if (frames <= 0 || rate == 0)
        return;
    for (Voice& v : voices_) {
        if (!v.used)
            continue;
        if (v.age <= frames) {
            v.used = false; // began within the frames not heard; its cue comes again
            continue;
        }
        v.age -= frames;
        v.delay = 0;
        v.pos -= static_cast<double>(frames) / rate;
        if (v.pos < 0)
            v.pos = 0; // a loop that wrapped meanwhile starts its round again
        // stopTotal - stopLeft is how much of the ramp has run. With 480 in total and 180 left,
        // 300 have run: going back 400 frames cancels the stop, going back 200 leaves it.
        if (v.stopping && v.stopTotal - v.stopLeft <= frames) {
            v.stopping = false; // the stop was not heard either
            v.stopLeft = v.stopTotal;
        }
    }
}

void EffectVoices::Resume(int64_t shift, unsigned rate)
{
    frozen_ = false;
    for (Voice& v : voices_) {
        if (!v.used)
            continue;
        // A shift of 0 or more holds the voice back that many frames. A negative one skips ahead:
        // -480 at 48000 moves pos on by 0.01 s and age by 480, so the fade-in keeps step.
        // RenderVoice deals with a pos that is now past the end.
        if (shift >= 0) {
            v.delay = shift;
        } else {
            v.delay = 0;
            v.pos += static_cast<double>(-shift) / rate;
            v.age += -shift;
        }
        v.resumeTotal = v.resumeLeft = std::max(1, static_cast<int>(resumeFadeSeconds * rate));
    }
}

void EffectVoices::RenderVoice(Voice& v, const EffectBank& bank, float* out, unsigned count, unsigned rate)
{
    if (bank.Silent(v.effect)) {
        v.used = false;
        return;
    }
    const EffectAudio* audio = bank.Audio(v.effect);
    // The part of this block before the voice begins: a delay of 700 with 512 frames skips the
    // whole block and leaves 188 for the next.
    const int64_t first = std::min<int64_t>(v.delay, count);
    v.delay -= first;
    if (v.stopping)
        v.stopDelay = std::max<int64_t>(0, v.stopDelay - first);
    const double dt = 1.0 / rate;
    if (!audio || audio->frames == 0) {
        // Not read yet: time goes on, so that it sounds in its place once it is.
        const int64_t n = static_cast<int64_t>(count) - first;
        v.pos += n * dt;
        v.age += n;
        if (v.stopping) {
            // With n = 512, stopDelay = 100 and stopLeft = 480, the ramp runs 412 frames and 68
            // stay.
            const int64_t ramp = std::max<int64_t>(0, n - v.stopDelay);
            v.stopDelay = std::max<int64_t>(0, v.stopDelay - n);
            v.stopLeft -= static_cast<int>(std::min<int64_t>(ramp, v.stopLeft));
            if (v.stopLeft <= 0)
                v.used = false;
        }
        return;
    }
    const double length = audio->Seconds();
    const unsigned ch = audio->channels;
    const float* data = audio->samples.get();
    if (v.pos >= length) {
        if (!v.loop) {
            v.used = false;
            return;
        }
        // pos can be several rounds on after a late load or a Resume, so one subtraction would not
        // do.
        v.pos = std::fmod(v.pos, length);
    }
    for (unsigned i = static_cast<unsigned>(first); i < count; ++i) {
        const double at = v.pos * audio->rate;
        size_t i0 = static_cast<size_t>(at);
        if (i0 >= audio->frames)
            i0 = audio->frames - 1;
        const float frac = static_cast<float>(at - static_cast<double>(i0));
        // A loop runs on into its first frame; a single play into the silence after the last.
        const size_t i1 = i0 + 1 == audio->frames && v.loop ? 0 : i0 + 1;
        const float* a = data + i0 * ch;
        const float* b = data + i1 * ch;
        const float l = a[0] + (b[0] - a[0]) * frac;
        const float r = ch > 1 ? a[1] + (b[1] - a[1]) * frac : l;

        double env = 1.0;
        // The fades multiply. The fade-in starts above 0: over 480 frames it goes from 1/480 to 1
        // at age 479.
        if (v.fadeInFrames > 0 && v.age < v.fadeInFrames)
            env = (v.age + 1) / v.fadeInFrames;
        // Measured from the audio's end: with 2 s of audio and a 0.5 s fade, pos 1.75 gives 0.5.
        if (!v.loop && v.fadeOutSeconds > 0 && length - v.pos < v.fadeOutSeconds)
            env *= std::max(0.0, (length - v.pos) / v.fadeOutSeconds);
        if (v.resumeLeft > 0) {
            env *= 1.0 - static_cast<double>(v.resumeLeft) / v.resumeTotal;
            --v.resumeLeft;
        }
        if (v.stopping) {
            if (v.stopDelay > 0) {
                --v.stopDelay;
            } else {
                env *= static_cast<double>(v.stopLeft) / v.stopTotal;
                if (--v.stopLeft <= 0) {
                    v.used = false;
                    return;
                }
            }
        }
        const float g = static_cast<float>(env);
        out[2 * i] += l * v.left * g;
        out[2 * i + 1] += r * v.right * g;

        v.pos += dt;
        ++v.age;
        if (v.pos >= length) {
            if (!v.loop) {
                v.used = false;
                return;
            }
            v.pos -= length;
        }
    }
}

void EffectVoices::Render(const EffectBank* bank, float* frames, unsigned count, unsigned rate,
                          const std::vector<std::string>& busPaths, float* const* buses, size_t busCount)
{
    // Returning here leaves the voices as they are: no delay, age or ramp moves on while frozen_
    // is set.
    if (frozen_ || !bank || rate == 0)
        return;
    for (Voice& v : voices_) {
        if (!v.used)
            continue;
        if (v.effect >= bank->Count()) {
            v.used = false;
            continue;
        }
        float* out = frames;
        // A path that matches no bus leaves out on the main frames, so the effect is still mixed
        // there.
        const std::string& path = bank->Effect(v.effect).outputPath;
        if (!path.empty())
            for (size_t k = 0; k < busPaths.size() && k < busCount; ++k)
                if (busPaths[k] == path) {
                    out = buses[k];
                    break;
                }
        RenderVoice(v, *bank, out, count, rate);
    }
}

} // namespace kivo::player
