/*
 * Measures how late or early a stretcher's output comes by sending synthetic clicks through it.
 * The probe is fed after the start padding, the reported start delay is trimmed from the output,
 * and both signals are reduced to envelopes. Each click's half-height point in the output is
 * compared with the input's point scaled by the time ratio, and the median difference is the
 * result. The stretcher is reset and given new settings on the way, so it must not be in use for
 * playback meanwhile.
 */
#include "stretch/start_offset.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace kivo::player {

using RubberBand::RubberBandStretcher;

namespace {

constexpr double pi = 3.14159265358979323846;
// Input seconds of the clicks, after gaps of different lengths.
constexpr double clickSeconds[] = {0.10, 0.27, 0.46};
constexpr double probeSeconds = 0.6;

// A click as a drummer's stick or a pick gives: a burst of noise and a
// short tone, straight in.
std::vector<float> Probe(unsigned rate)
{
    std::vector<float> x(static_cast<size_t>(probeSeconds * rate), 0.0f);
    // A fixed seed gives the same noise on every run, so measurements can be compared.
    uint32_t seed = 4711;
    for (const double s : clickSeconds) {
        const auto at = static_cast<size_t>(s * rate);
        for (size_t i = 0; at + i < x.size() && i < rate / 10; ++i) {
            const double t = static_cast<double>(i) / rate;
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits of seed divided by 2^23, minus 1, lie from -1 up to just under 1.
            const double noise = static_cast<double>(seed >> 8) / static_cast<double>(1u << 23) - 1.0;
            x[at + i] += static_cast<float>(0.3 * noise * std::exp(-t / 0.006)
                                            + 0.3 * std::sin(2 * pi * 500 * t) * std::exp(-t / 0.03));
        }
    }
    return x;
}

// The loudest sample over the last 8 ms.
std::vector<float> Envelope(const std::vector<float>& x, unsigned rate)
{
    // At 48000 Hz this is 384 frames.
    const size_t width = rate / 125;
    std::vector<float> env(x.size(), 0.0f);
    std::deque<size_t> loudest; // falling levels, the loudest first
    for (size_t i = 0; i < x.size(); ++i) {
        // A sample no louder than the new one can never be the maximum again, as it also leaves
        // the window earlier. Dropping it keeps the front the loudest, and the whole pass linear
        // in the length.
        while (!loudest.empty() && std::fabs(x[loudest.back()]) <= std::fabs(x[i]))
            loudest.pop_back();
        loudest.push_back(i);
        // The window moves by one frame at a time, so at most one index expires per step.
        if (loudest.front() + width <= i)
            loudest.pop_front();
        env[i] = std::fabs(x[loudest.front()]);
    }
    return env;
}

// The first frame from lo on at half the peak of [lo, hi).
double HalfHeight(const std::vector<float>& env, double lo, double hi)
{
    // Bounds before the start are raised to 0, since a negative double must not be cast to size_t.
    // If the range turns out empty, both loops are passed over and hi is returned.
    const auto from = static_cast<size_t>(std::max(0.0, lo));
    const auto to = std::min(env.size(), static_cast<size_t>(std::max(0.0, hi)));
    float peak = 0;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, env[i]);
    // Half of the local peak, not a fixed level, so a change of loudness in the stretcher does not
    // move the point.
    for (size_t i = from; i < to; ++i)
        if (env[i] >= 0.5f * peak)
            return static_cast<double>(i);
    return hi;
}

} // namespace

double MeasureStartOffset(RubberBandStretcher& s, unsigned rate, double timeRatio, double pitchScale)
{
    s.reset();
    s.setTimeRatio(timeRatio);
    s.setPitchScale(pitchScale);
    const std::vector<float> probe = Probe(rate);
    // Output frames that cover the whole probe: about 57600 for 0.6 s at 48000 Hz and a time ratio
    // of 2.
    const size_t total = static_cast<size_t>(std::ceil(static_cast<double>(probe.size()) * timeRatio));
    std::vector<float> in(4096, 0.0f), left(4096), right(4096), out;
    out.reserve(total + 4096);
    // Asked for only after ratio and pitch are set, as the delay depends on them.
    size_t skip = s.getStartDelay();
    // Feeds the same signal to both channels and then drains all output that is ready. The first
    // skip frames are dropped, across calls if need be, and only the left channel is kept.
    auto feed = [&](const float* x, size_t n) {
        const float* channels[2] = {x, x};
        s.process(channels, n, false);
        for (int got; (got = s.available()) > 0;) {
            float* o[2] = {left.data(), right.data()};
            const size_t k = s.retrieve(o, std::min<size_t>(static_cast<size_t>(got), left.size()));
            for (size_t i = 0; i < k; ++i)
                if (skip > 0)
                    --skip;
                else
                    out.push_back(left[i]);
        }
    };
    for (size_t pad = s.getPreferredStartPad(); pad > 0;) {
        const size_t n = std::min(pad, in.size());
        feed(in.data(), n);
        pad -= n;
    }
    // The limit on pos ends the loop even if the stretcher never delivers total frames.
    for (size_t pos = 0; out.size() < total && pos < 4 * probe.size();) {
        // At least 256 frames go in per round, so pos advances even when the stretcher asks for
        // none.
        const size_t n = std::clamp<size_t>(s.getSamplesRequired(), 256, in.size());
        // Silence after the probe pushes out what the stretcher still holds.
        for (size_t i = 0; i < n; ++i)
            in[i] = pos + i < probe.size() ? probe[pos + i] : 0.0f;
        feed(in.data(), n);
        pos += n;
    }
    const std::vector<float> envIn = Envelope(probe, rate);
    const std::vector<float> envOut = Envelope(out, rate);
    std::vector<double> offsets;
    for (const double c : clickSeconds) {
        const double at = c * rate;
        // For the click at 0.10 s, 48000 Hz and a ratio of 2, due is near frame 9600, and the
        // output is searched from about 6720 to 13440.
        const double due = HalfHeight(envIn, at - 0.01 * rate, at + 0.05 * rate) * timeRatio;
        offsets.push_back(HalfHeight(envOut, due - 0.06 * rate, due + 0.08 * rate) - due);
    }
    // The median keeps one misjudged click from shifting the result: 10, 12 and 90 give 12.
    std::sort(offsets.begin(), offsets.end());
    return offsets[offsets.size() / 2];
}

} // namespace kivo::player
