#include "devices/device_schedule.h"

#include <algorithm>

namespace kivo::player {

namespace {
// Later than this is no core held up: the device stopped and starts over.
constexpr int64_t stoppedNs = 1'000'000'000;
// Late callbacks in a row that catch nothing up before the device counts as
// going on from where it came back.
constexpr unsigned steadyCallbacks = 4;

int64_t PeriodNs(unsigned count, unsigned rate)
{
    return static_cast<int64_t>(count) * 1'000'000'000LL / rate;
}
} // namespace

void DeviceSchedule::Called(int64_t nowNs, unsigned count, unsigned rate)
{
    if (rate == 0 || count == 0)
        return;
    bool anew = rate != rate_ || lastCount_ == 0;
    if (!anew) {
        scheduledNs_ += PeriodNs(lastCount_, rate);
        const int64_t late = nowNs - scheduledNs_;
        const int64_t period = PeriodNs(count, rate);
        // Catching up takes a period off the lateness with each callback.
        const bool caughtNothingUp = late >= period && late > lastLateNs_ - period / 2;
        steadilyLate_ = caughtNothingUp ? steadilyLate_ + 1 : 0;
        // Early: the schedule follows the earliest callbacks.
        anew = late < 0 || late > stoppedNs || steadilyLate_ >= steadyCallbacks;
        lastLateNs_ = late;
    }
    if (anew) {
        rate_ = rate;
        scheduledNs_ = nowNs;
        lastLateNs_ = 0;
        steadilyLate_ = 0;
    }
    lastCount_ = count;
    heldFrom_.store(scheduledNs_ + 2 * PeriodNs(count, rate), std::memory_order_release);
}

int64_t DeviceSchedule::HeldNs(int64_t nowNs) const
{
    const int64_t from = heldFrom_.load(std::memory_order_acquire);
    return from != 0 && nowNs > from ? nowNs - from : 0;
}

unsigned DeviceSchedule::Owed(int64_t nowNs, unsigned rate, int64_t maxNs) const
{
    const int64_t held = HeldNs(nowNs);
    if (held > maxNs)
        return 0;
    return static_cast<unsigned>(held * static_cast<int64_t>(rate) / 1'000'000'000LL);
}

} // namespace kivo::player
