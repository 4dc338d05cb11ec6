#pragma once
// A device pulled on the steady clock, as a real-time output is: it keeps
// what it played and how long each callback took. Its converter takes block
// k at start + k periods and plays it over the period after (one buffer of
// latency), so a callback meets its deadline when it returns within a period
// of its block's time. Its thread runs at real-time priority where permitted.
#include "bench_common.h"

#include "kivo_player_core/audio_output.h"

#include <atomic>
#include <thread>
#include <vector>

namespace bench {

class ListeningOutput : public kivo::player::AudioOutput
{
public:
    bool Start(const std::string&, kivo::player::RenderFunction render) override;
    void Stop() override;
    std::string Name() const override { return "listening"; }
    unsigned LatencyFrames() const override { return frames; }

    // Vectors grow here, before recording, not in the device thread.
    void Record(bool on, bool sound, bool keep, double seconds = 0);
    void Clear();
    // When frame i of the recording leaves the converter.
    Wall::time_point Leaves(size_t i) const;

    static constexpr unsigned rate = 48000;
    static constexpr unsigned frames = 512;
    std::vector<double> callbackUs;
    std::vector<Wall::time_point> blockTimes;
    std::vector<float> left; // interleaved, while kept
    long dropouts = 0;       // buffers with a run of 32 or more silent frames
    long lateDropouts = 0;   // of them, in a callback that began a period or more after its time
    // Of them, after the device thread itself began a callback later than a
    // hardware buffer of k + 1 periods covers (1: this converter's own): a
    // device with such a buffer runs dry there whatever the player does.
    static constexpr int bufferRows = 4;
    long starvedDropouts[bufferRows] = {};
    long stalls = 0;        // runs of callbacks that began a period or more late
    double worstStallUs = 0; // the latest first callback of such a run
    long longestSilence = 0; // frames, across buffer boundaries
    long misses = 0;
    double worstEndUs = 0; // latest return after a block's time
    std::atomic<bool> realTime{false};

private:
    void Measure(const std::vector<float>& buffer, Wall::time_point due, Wall::time_point t0, Wall::time_point t1);

    std::atomic<bool> running_{false}, recording_{false}, expectSound_{false}, keep_{false}, sounded_{false};
    long silentRun_ = 0;
    double stallUs_ = 0;     // how late the latest run of late callbacks began
    long sinceStall_ = 1000; // callbacks since that run ended
    std::thread thread_;
};

} // namespace bench
