/*
 * Synthesises mono signals with sounds at known times, runs them through a stretcher at a range of
 * tempos and transpositions, and measures how far each onset lands from where the tempo scale puts
 * it. MakeInput makes a signal, Stretch feeds it through as a lane would, and Hits compares the
 * envelopes of input and output. Measure repeats this over the settings with one stretcher object,
 * which Stretch resets before each run, then takes rise time and pre-echo from a drum signal and
 * adds up CPU time. The player's stretcher comes first; with options set, OptionStretcher goes
 * through the same steps for each candidate.
 */
#include "stem_onsets.h"

#include "bench_common.h"

#include "stretch/mix_stretcher.h"
#include "stretch/start_offset.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {

namespace {

using RubberBand::RubberBandStretcher;
using kivo::player::MixStretcher;

constexpr unsigned rate = 48000;
constexpr double pi = 3.14159265358979323846;
constexpr size_t block = 512;

// The first three are used for the onset tables; Drums is used for rise time and pre-echo at the
// one setting 0.8/+2.
enum class Material { Struck, Noise, Held, Drums };

struct Setting
{
    // Speed against the original, so the time ratio is its inverse: 0.8 gives 1.25 times the
    // length.
    double tempo;
    int semitones;
};

// Where the finer engine's output came early by its reported start delay,
// ms: factor(pitch) * (ratio * pitch - 1), fitted to this bench's onsets
// over tempo 0.4..2.0 and an octave either way (within 2 ms).
double EarlyMs(double timeRatio, double pitchScale)
{
    // At tempo 0.5 and +12 semitones both ratio and pitch are 2, so stretch is 3, octaves is 1,
    // the factor is 27.5 and the result 82.5 ms. At tempo 0.5 and -12 the product is 1 and the
    // result 0.
    const double stretch = timeRatio * pitchScale - 1.0;
    if (stretch <= 0.0)
        return 0.0;
    const double octaves = std::log2(pitchScale);
    // Both branches give 7 at zero octaves, so the fit has no jump between transposing up and
    // down.
    const double factor = octaves >= 0.0 ? 7.0 + 16.5 * octaves + 4.0 * octaves * octaves : 7.0 + 3.0 * octaves;
    return factor * stretch;
}

// How a candidate lines its output up: by the start delay the engine
// reports, by that corrected with the fit above, or by the offset measured
// with clicks through the same stretcher at each setting.
enum class Delay { Reported, Fitted, Measured };

// The same feeding and trimming as the player's stretcher, with other
// options: the candidates it is measured against. Corrected, the padding
// is longer and the skip shorter by the delay the engine leaves out.
class OptionStretcher
{
public:
    // The buffers are as long as the largest block announced to the stretcher; the loops below cut
    // their input to that length, so the two sizes must change together.
    OptionStretcher(RubberBandStretcher::Options options, Delay delay = Delay::Reported)
        : stretcher_(std::make_unique<RubberBandStretcher>(rate, 2, options))
        , delay_(delay)
    {
        stretcher_->setMaxProcessSize(4096);
        left_.resize(4096);
        right_.resize(4096);
    }
    // Prepares a run. Ratio and pitch are set before the pad and the start delay are asked for, as
    // both can depend on them. The argument skip is in output frames and is dropped on top of the
    // start delay.
    void Reset(double timeRatio, double pitchScale, size_t skip, bool primed)
    {
        double early = delay_ == Delay::Fitted ? EarlyMs(timeRatio, pitchScale) * rate / 1000.0 : 0.0;
        // Calibration uses this same stretcher, so it has to come before the reset, which clears
        // what it leaves behind. The measured offset counts late as positive, hence the change of
        // sign.
        if (delay_ == Delay::Measured) {
            Calibrate(timeRatio, pitchScale);
            early = -measured_[std::make_pair(timeRatio, pitchScale)];
        }
        stretcher_->reset();
        stretcher_->setTimeRatio(timeRatio);
        stretcher_->setPitchScale(pitchScale);
        // Early is in output frames and extra_ in input frames, rounded up. With early 101 and
        // ratio 1.25, extra_ is 81, which makes 101.25 output frames and leaves a correction of 0
        // after rounding.
        extra_ = early > 0 ? static_cast<size_t>(std::ceil(early / timeRatio)) : 0;
        // A primed start gets no silence here; the caller feeds Pad() frames of real audio from
        // before the start instead.
        const size_t pad = primed ? 0 : Pad();
        // The buffers still hold samples from the last Process or AddTo and must be cleared to
        // serve as silence.
        std::fill(left_.begin(), left_.end(), 0.0f);
        std::fill(right_.begin(), right_.end(), 0.0f);
        for (size_t done = 0; done < pad;) {
            const size_t n = std::min(pad - done, left_.size());
            const float* in[2] = {left_.data(), right_.data()};
            stretcher_->process(in, n, false);
            done += n;
        }
        // The rounded term cannot go below zero: a positive early is covered by rounding extra_
        // up, and a negative one, meaning late output, lengthens the skip by that much.
        skip_ = stretcher_->getStartDelay() + skip
            + static_cast<size_t>(std::lround(static_cast<double>(extra_) * timeRatio - early));
    }
    // Measured once per setting, before it is played.
    void Calibrate(double timeRatio, double pitchScale)
    {
        // The key compares doubles exactly, so a cached value is found only when the caller
        // computes ratio and pitch the same way again.
        const auto key = std::make_pair(timeRatio, pitchScale);
        if (delay_ == Delay::Measured && !measured_.count(key))
            measured_[key] = kivo::player::MeasureStartOffset(*stretcher_, rate, timeRatio, pitchScale);
    }
    // In input frames, and valid only after Reset, which sets extra_ for the current setting.
    size_t Pad() const { return stretcher_->getPreferredStartPad() + extra_; }
    size_t Required() const { return stretcher_->getSamplesRequired(); }
    void Process(const float* interleaved, size_t frames)
    {
        for (size_t done = 0; done < frames;) {
            const size_t n = std::min(frames - done, left_.size());
            for (size_t i = 0; i < n; ++i) {
                left_[i] = interleaved[2 * (done + i)];
                right_[i] = interleaved[2 * (done + i) + 1];
            }
            const float* in[2] = {left_.data(), right_.data()};
            // False marks the block as not the last, so the stretcher keeps expecting input; the
            // end of the signal is pushed out with zeros by the caller.
            stretcher_->process(in, n, false);
            done += n;
        }
    }
    // Counts only frames past the part still to be skipped, so it stays 0 until the whole start
    // delay can be dropped.
    size_t Available() const
    {
        const size_t a = Ready();
        return a > skip_ ? a - skip_ : 0;
    }
    // Mixes into the interleaved buffer rather than overwriting it, and returns the frames added,
    // which may be fewer than asked. The two unnamed arguments have no effect.
    size_t AddTo(float* interleaved, size_t frames, float = 1.0f, float = 0.0f)
    {
        // Drops the start delay first. If too little is ready, the rest stays in skip_ for the
        // next call and the loop below adds nothing.
        for (size_t n; skip_ > 0 && (n = std::min({skip_, left_.size(), Ready()})) > 0;) {
            float* out[2] = {left_.data(), right_.data()};
            skip_ -= stretcher_->retrieve(out, n);
        }
        size_t done = 0;
        for (size_t n; done < frames && skip_ == 0 && (n = std::min({frames - done, left_.size(), Ready()})) > 0;) {
            float* out[2] = {left_.data(), right_.data()};
            const size_t got = stretcher_->retrieve(out, n);
            if (got == 0)
                break;
            for (size_t i = 0; i < got; ++i) {
                interleaved[2 * (done + i)] += left_[i];
                interleaved[2 * (done + i) + 1] += right_[i];
            }
            done += got;
        }
        return done;
    }

private:
    size_t Ready() const
    {
        // Rubber Band reports a negative count once a finished stream is used up; it must not
        // reach the unsigned type as a huge number.
        const int n = stretcher_->available();
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    std::unique_ptr<RubberBandStretcher> stretcher_;
    std::vector<float> left_, right_;
    size_t skip_ = 0;
    Delay delay_;
    size_t extra_ = 0;
    // Offsets in output frames, late as positive, by time ratio and pitch scale.
    std::map<std::pair<double, double>, double> measured_;
};

// Stretch calls this overload or the empty one below, so the same template serves both stretcher
// types.
void Calibrate(OptionStretcher& s, double ratio, double pitch)
{
    s.Calibrate(ratio, pitch);
}

void Calibrate(MixStretcher&, double, double) {}

// Input seconds of the events: gaps of different lengths before each.
const std::vector<double> eventSeconds = {0.30, 0.83, 1.21, 1.86, 2.33, 2.95, 3.52};
// The events at 0.30 and 0.83 s lie before this point, so a primed run is judged on the remaining
// five.
constexpr double primedFrom = 1.0; // a primed start begins here, mid-stem
constexpr double inputSeconds = 4.2;

double Noise(uint32_t& state)
{
    // The unsigned product wraps at 32 bits by design. The top 24 bits divided by 2^23, less 1,
    // give values from -1 to just under 1, the same sequence for the same seed.
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
}

// Lays one sound at each event time and cuts it after 0.4 s. Sounds are added because the gap from
// 0.83 to 1.21 s is only 0.38 s, so a tail can reach into the next event.
std::vector<float> MakeInput(Material m)
{
    std::vector<float> x(static_cast<size_t>(inputSeconds * rate), 0.0f);
    uint32_t seed = 12345;
    for (size_t e = 0; e < eventSeconds.size(); ++e) {
        const auto at = static_cast<size_t>(eventSeconds[e] * rate);
        const bool kick = e % 2 == 0;
        double phase = 0;
        for (size_t i = 0; at + i < x.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            double v = 0;
            switch (m) {
            case Material::Struck: // a plucked tone: straight in, decaying
                v = 0.5 * std::sin(2 * pi * 330 * t) * std::exp(-t / 0.08);
                break;
            case Material::Noise: // a 30 ms burst
                v = t < 0.03 ? 0.4 * Noise(seed) : 0.0;
                break;
            case Material::Held: // an organ note, 3 ms in, 0.25 s held, 3 ms out
                // The gain is a trapezoid: 0.5 at 1.5 ms, 1 from 3 ms to 253 ms, and clamped to 0
                // once t passes 0.256 s.
                v = 0.4 * std::sin(2 * pi * 440 * t) * std::clamp(std::min(t, 0.256 - t) / 0.003, 0.0, 1.0);
                break;
            case Material::Drums:
                if (kick) { // a falling tone, 4 ms in
                    // The pitch falls from 160 Hz towards 50 Hz, so the phase is summed sample by
                    // sample; multiplying the current frequency by t would give a wrong sweep.
                    phase += 2 * pi * (50 + 110 * std::exp(-t / 0.025)) / rate;
                    v = 0.8 * std::sin(phase) * std::min(1.0, t / 0.004) * std::exp(-t / 0.06);
                } else { // noise and a tone, 3 ms in
                    v = (0.4 * Noise(seed) * std::exp(-t / 0.045) + 0.4 * std::sin(2 * pi * 190 * t) * std::exp(-t / 0.06))
                        * std::min(1.0, t / 0.003);
                }
                break;
            }
            if (t > 0.4)
                break;
            x[at + i] += static_cast<float>(v);
        }
    }
    return x;
}

// Runs mono through a stretcher as a lane does: fresh (padded) from the
// start, or primed on the audio before `from`; returns the output's left
// channel, its frame 0 heard where input frame `from` is due.
template <class S>
std::vector<float> Stretch(S& s, const std::vector<float>& mono, size_t from, bool primed, double ratio,
                           double pitch, double& cpu)
{
    // Done before the clock is read, so that measuring the offset does not count as the
    // stretcher's CPU time.
    Calibrate(s, ratio, pitch);
    timespec t0{}, t1{};
    // Counts this thread's CPU time only, so waiting and other threads' work are left out.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    s.Reset(ratio, pitch, 0, primed);
    // Must follow Reset, since Pad depends on the setting. The preroll is cut short if less audio
    // than that lies before from; a fresh start has its silence already and skips the preroll
    // loop.
    size_t pos = primed ? from - std::min(from, s.Pad()) : from;
    std::vector<float> feed(2 * 4096), out(2 * block);
    // Feeds the same sample to both channels and zeros past the end of the input, which pushes the
    // last real output through the stretcher.
    auto feedSome = [&](size_t n) {
        n = std::min<size_t>(n, 4096);
        for (size_t i = 0; i < n; ++i)
            feed[2 * i] = feed[2 * i + 1] = pos + i < mono.size() ? mono[pos + i] : 0.0f;
        s.Process(feed.data(), n);
        pos += n;
    };
    // The lower bound of 256 keeps the loop moving when the stretcher asks for nothing, and the
    // outer min stops it exactly at from.
    while (pos < from) // the preroll, as the lane runs it in
        feedSome(std::min(from - pos, std::clamp<size_t>(s.Required(), 256, 4096)));
    const auto total = static_cast<size_t>(static_cast<double>(mono.size() - from) * ratio);
    std::vector<float> left;
    left.reserve(total + block);
    while (left.size() < total) {
        // Gives up after 256 feeds, so a stretcher that yields nothing cannot hang the bench; the
        // block then keeps zeros where no output came.
        for (int rounds = 0; s.Available() < block && rounds < 256; ++rounds)
            feedSome(std::clamp<size_t>(s.Required(), 256, 4096));
        // AddTo adds to what is there, so the block is cleared each time.
        std::fill(out.begin(), out.end(), 0.0f);
        s.AddTo(out.data(), block);
        for (size_t i = 0; i < block; ++i)
            left.push_back(out[2 * i]);
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    cpu += static_cast<double>(t1.tv_sec - t0.tv_sec) + 1e-9 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
    return left;
}

// The loudest sample over the last `width` frames.
std::vector<float> Envelope(const std::vector<float>& x, size_t width)
{
    // The window ends at the current sample, so a rise shows at once while a fall shows up to
    // width frames late. At 384 frames, 8 ms, it bridges the zero crossings of the 330 and 440 Hz
    // tones.
    std::vector<float> env(x.size(), 0.0f);
    for (size_t i = 0; i < x.size(); ++i) {
        float m = 0;
        for (size_t j = i + 1 > width ? i + 1 - width : 0; j <= i; ++j)
            m = std::max(m, std::fabs(x[j]));
        env[i] = m;
    }
    return env;
}

struct Hit
{
    double offsetMs = 0; // half-height point against where it is due
    double riseMs = 0;   // 10 to 90 % of the peak
    double preEchoDb = -120; // loudest before it is due, against its peak
};

// Each event's figures in y, an event due at (frame of x - from) * ratio.
std::vector<Hit> Hits(const std::vector<float>& x, const std::vector<float>& y, size_t from, double ratio)
{
    const auto envIn = Envelope(x, 384);
    const auto envOut = Envelope(y, 384);
    std::vector<Hit> hits;
    // Searches env from lo up to hi for the peak and for the first frames reaching 10, 50 and 90 %
    // of it. The value hi stands for not found yet, so later crossings do not replace the first.
    auto figures = [](const std::vector<float>& env, double due, size_t lo, size_t hi, Hit& h) {
        hi = std::min(hi, env.size());
        float peak = 0;
        for (size_t i = lo; i < hi; ++i)
            peak = std::max(peak, env[i]);
        size_t p10 = hi, p50 = hi, p90 = hi;
        for (size_t i = lo; i < hi; ++i) {
            if (p10 == hi && env[i] >= 0.1f * peak)
                p10 = i;
            if (p50 == hi && env[i] >= 0.5f * peak)
                p50 = i;
            if (p90 == hi && env[i] >= 0.9f * peak) {
                p90 = i;
                break;
            }
        }
        h.offsetMs = (static_cast<double>(p50) - due) * 1000.0 / rate;
        h.riseMs = (static_cast<double>(p90) - static_cast<double>(p10)) * 1000.0 / rate;
        float before = 0;
        const auto dueAt = static_cast<size_t>(std::max(0.0, due));
        // Looks from 40 ms to 3 ms before the due time; the last 3 ms are left out so that a
        // slightly early attack is not taken for pre-echo.
        for (size_t i = dueAt > 0.040 * rate ? dueAt - static_cast<size_t>(0.040 * rate) : 0;
             i + static_cast<size_t>(0.003 * rate) < dueAt && i < env.size(); ++i)
            before = std::max(before, env[i]);
        // Both levels are held at 1e-6 or more, which avoids the logarithm of zero. A level of
        // 0.005 before a peak of 0.5 gives -40 dB.
        h.preEchoDb = 20 * std::log10(std::max(1e-6f, before) / std::max(1e-6f, peak));
    };
    for (double s : eventSeconds) {
        const auto at = static_cast<size_t>(s * rate);
        // Leaves out events before the start or within 50 ms after it. This also keeps the
        // unsigned subtraction of 30 ms below from wrapping.
        if (at < from + static_cast<size_t>(0.05 * rate))
            continue;
        Hit in;
        figures(envIn, static_cast<double>(at), at - static_cast<size_t>(0.03 * rate), at + static_cast<size_t>(0.12 * rate), in);
        // Where the input's half-height point is due after stretching.
        const double due = (static_cast<double>(at) + in.offsetMs * rate / 1000.0 - static_cast<double>(from)) * ratio;
        const double start = (static_cast<double>(at) - static_cast<double>(from)) * ratio;
        Hit out;
        figures(envOut, due, static_cast<size_t>(std::max(0.0, due - 0.06 * rate)),
                static_cast<size_t>(due + 0.12 * rate), out);
        Hit h;
        h.offsetMs = out.offsetMs;
        h.riseMs = out.riseMs;
        // Pre-echo: before the note's start is due, not its half-height.
        Hit pre;
        figures(envOut, start, static_cast<size_t>(std::max(0.0, due - 0.06 * rate)), static_cast<size_t>(due + 0.12 * rate), pre);
        h.preEchoDb = pre.preEchoDb;
        hits.push_back(h);
    }
    return hits;
}

struct Span
{
    // The limits start inverted so that the first value added sets both.
    double lo = 1e9, hi = -1e9;
    void Add(double v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    std::string Text() const
    {
        char b[64];
        std::snprintf(b, sizeof b, "%+.1f..%+.1f", lo, hi);
        return b;
    }
};

const std::vector<Setting> settings = {
    {1.0, 2},   {1.0, 12},  {1.0, -12}, {0.8, 0},  {0.8, 2},  {0.8, 12},  {0.8, -12},  {0.5, 0},
    {0.5, 2},   {0.5, 12},  {0.5, -12}, {1.25, 0}, {1.25, 2}, {1.25, 12}, {1.25, -12},
};

struct Figures
{
    Span all;
    double riseMedian = 0, riseWorst = 0, riseOriginal = 0, preEchoMedian = 0, preEchoWorst = 0;
    double cpuPercent = 0;
};

// Make returns a pointer to a new stretcher, which serves all settings and the drums, so offsets
// measured at a setting are reused for its later runs.
template <class Make>
Figures Measure(const Make& make, bool print)
{
    Figures f;
    const Material materials[] = {Material::Struck, Material::Noise, Material::Held};
    std::vector<std::vector<float>> inputs;
    for (Material m : materials)
        inputs.push_back(MakeInput(m));
    // Seconds of CPU and of output audio summed over all runs, drums included; 0.3 s for 60 s of
    // output would be 0.5 %.
    double cpu = 0, audio = 0;
    auto s = make();
    if (print)
        std::printf("stem onsets against the click, ms (+ late): fresh start | start primed mid-stem\n"
                    "%-10s %-24s %-24s %-24s\n", "setting", "struck", "noise", "held");
    for (const Setting& st : settings) {
        const double ratio = 1.0 / st.tempo;
        const double pitch = std::pow(2.0, st.semitones / 12.0);
        std::string row[3];
        for (size_t k = 0; k < 3; ++k) {
            for (bool primed : {false, true}) {
                const size_t from = primed ? static_cast<size_t>(primedFrom * rate) : 0;
                const auto y = Stretch(*s, inputs[k], from, primed, ratio, pitch, cpu);
                audio += static_cast<double>(y.size()) / rate;
                Span span;
                for (const Hit& h : Hits(inputs[k], y, from, ratio))
                    span.Add(h.offsetMs);
                // Adding both ends widens the overall range to take in this run's whole span.
                f.all.Add(span.lo);
                f.all.Add(span.hi);
                row[k] += span.Text() + (primed ? "" : " | ");
            }
        }
        if (print)
            std::printf("%4.2f/%+-5d %-24s %-24s %-24s\n", st.tempo, st.semitones, row[0].c_str(), row[1].c_str(),
                        row[2].c_str());
    }
    // Drums at 0.8/+2.
    const auto drums = MakeInput(Material::Drums);
    std::vector<double> rise, pre, riseIn;
    // The drums compared with themselves at ratio 1 give the original's rise times, measured
    // through the same envelope as the output's.
    for (const Hit& h : Hits(drums, drums, 0, 1.0))
        riseIn.push_back(h.riseMs);
    for (bool primed : {false, true}) {
        const size_t from = primed ? static_cast<size_t>(primedFrom * rate) : 0;
        const auto y = Stretch(*s, drums, from, primed, 1.25, std::pow(2.0, 2 / 12.0), cpu);
        audio += static_cast<double>(y.size()) / rate;
        for (const Hit& h : Hits(drums, y, from, 1.25)) {
            rise.push_back(h.riseMs);
            pre.push_back(h.preEchoDb);
        }
    }
    f.riseOriginal = Percentile(riseIn, 0.5);
    f.riseMedian = Percentile(rise, 0.5);
    f.riseWorst = Percentile(rise, 1.0);
    f.preEchoMedian = Percentile(pre, 0.5);
    // Pre-echo is a level in dB against the peak, so the highest value is the worst.
    f.preEchoWorst = Percentile(pre, 1.0);
    f.cpuPercent = 100.0 * cpu / audio;
    return f;
}

void PrintFigures(const char* name, const Figures& f)
{
    std::printf("%-34s onsets %-14s drums 0.8/+2: rise %.1f ms median (%.2fx the original's %.1f), %.1f worst; "
                "pre-echo %.1f dB median, %.1f worst; CPU %.2f %% of a core per stereo lane\n",
                name, f.all.Text().c_str(), f.riseMedian, f.riseMedian / f.riseOriginal, f.riseOriginal, f.riseWorst,
                f.preEchoMedian, f.preEchoWorst, f.cpuPercent);
}

} // namespace

// The player's own stretcher is measured with its table whatever the flags say; tables matters
// only when options is set.
void BenchStemOnsets(bool options, bool tables)
{
    const Figures ours = Measure([] { return std::make_unique<MixStretcher>(rate); }, true);
    PrintFigures("the player's stretcher", ours);
    if (!options)
        return;
    using R = RubberBandStretcher;
    const R::Options base = R::OptionProcessRealTime | R::OptionChannelsTogether;
    const struct
    {
        const char* name;
        R::Options options;
        Delay delay;
    } candidates[] = {
        {"R2 transients mixed (the player's)", base | R::OptionTransientsMixed, Delay::Reported},
        {"R2 mixed, short window", base | R::OptionTransientsMixed | R::OptionWindowShort, Delay::Reported},
        {"R2 mixed, short window, measured", base | R::OptionTransientsMixed | R::OptionWindowShort, Delay::Measured},
        {"R2 smooth, short window, measured", base | R::OptionTransientsSmooth | R::OptionWindowShort, Delay::Measured},
        {"R2 transients crisp", base | R::OptionTransientsCrisp, Delay::Reported},
        {"R2 crisp, short window", base | R::OptionTransientsCrisp | R::OptionWindowShort, Delay::Reported},
        {"R2 crisp, short window, measured", base | R::OptionTransientsCrisp | R::OptionWindowShort, Delay::Measured},
        {"R3 finer, start delay as reported", base | R::OptionEngineFiner, Delay::Reported},
        {"R3 finer, short window", base | R::OptionEngineFiner | R::OptionWindowShort, Delay::Reported},
        {"R3 finer, short window, measured", base | R::OptionEngineFiner | R::OptionWindowShort, Delay::Measured},
        {"R3 finer, start delay corrected", base | R::OptionEngineFiner, Delay::Fitted},
        {"R3 finer, start delay measured", base | R::OptionEngineFiner, Delay::Measured},
    };
    for (const auto& c : candidates)
    {
        if (tables)
            std::printf("%s:\n", c.name);
        // Each candidate gets its own stretcher, so no measured offset passes from one option set
        // to another.
        PrintFigures(c.name, Measure([&] { return std::make_unique<OptionStretcher>(c.options, c.delay); }, tables));
    }
}

} // namespace bench
