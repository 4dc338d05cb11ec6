/*
 * With pull set, a thread calls the render function once a period and drops the frames; without it
 * Start succeeds and nothing is rendered.
 */
#include "kivo_player_core/audio_output.h"

#include "devices/thread_priority.h"

#include <chrono>
#include <vector>

namespace kivo::player {

NullAudioOutput::NullAudioOutput(bool pull, unsigned sampleRate, unsigned frames)
    : pull_(pull)
    , sampleRate_(sampleRate)
    , frames_(frames)
{
}

NullAudioOutput::~NullAudioOutput()
{
    Stop();
}

bool NullAudioOutput::Start(const std::string&, RenderFunction render)
{
    Stop();
    if (!pull_ || !render)
        return true;
    running_ = true;
    thread_ = std::thread([this, render] {
        RaiseThisThread(70); // it stands for a device's callback thread
        std::vector<float> buffer(frames_ * 2);
        // 480 frames at 48000 make 10 ms.
        const auto period = std::chrono::nanoseconds(1'000'000'000LL * frames_ / sampleRate_);
        auto next = std::chrono::steady_clock::now();
        while (running_) {
            render(buffer.data(), frames_, sampleRate_, -1.0);
            // Counted from the last due time, not from now, so late wake-ups do not add up.
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
    return true;
}

void NullAudioOutput::Stop()
{
    // Cleared before the join, which lasts until the thread has finished its current render and
    // sleep.
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

} // namespace kivo::player
