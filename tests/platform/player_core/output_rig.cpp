/*
 * Lets a test play several audio outputs by hand on one virtual clock. The factory gives out
 * adapters that look up their device by uid when started, so the test can hold that same device
 * and pull it. PullTogether serves the devices in order of due time and notes each buffer's clock
 * time, from which SecondsAt works out when a frame was played. The adapters refer back to the
 * PulledDevices they came from, which must outlive them.
 */
#include "output_rig.h"

#include <algorithm>
#include <cmath>

namespace {

// Opens the pulled device of the uid it is given, when that one is present.
class DeviceOutput : public kivo::player::AudioOutput
{
public:
    explicit DeviceOutput(PulledDevices& devices)
        : devices_(devices)
    {
    }
    ~DeviceOutput() override { Stop(); }
    bool Start(const std::string& uid, kivo::player::RenderFunction render) override
    {
        // Checked first because Device() would make an entry for an unknown uid instead of
        // failing.
        if (!devices_.Present(uid))
            return false;
        device_ = &devices_.Device(uid);
        // The probe and the rate may arrive before the device is known, so they are kept here and
        // passed on just before it starts. Setting them later takes effect at the next Start.
        device_->SetFilledProbe(filled_);
        device_->PreferRate(preferred_);
        return device_->Start(uid, std::move(render));
    }
    void Stop() override
    {
        if (device_)
            device_->Stop();
        // The table still owns the device. Clearing the pointer makes a second Stop, such as the
        // destructor's, do nothing.
        device_ = nullptr;
    }
    std::string Name() const override { return "pulled device"; }
    unsigned LatencyFrames() const override { return device_ ? device_->LatencyFrames() : 0; }
    void PreferRate(unsigned rate) override { preferred_ = rate; }
    unsigned SampleRate() const override { return device_ ? device_->SampleRate() : 0; }
    void SetFilledProbe(std::function<bool()> filled) override { filled_ = std::move(filled); }

private:
    PulledDevices& devices_;
    PulledOutput* device_ = nullptr;
    std::function<bool()> filled_;
    // 0 leaves the device at its own rate, since PulledOutput ignores it.
    unsigned preferred_ = 0;
};

} // namespace

PulledOutput& PulledDevices::Device(const std::string& uid, unsigned rate)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The map holds pointers, so a returned reference stays valid while other devices are added.
    auto& device = devices_[uid];
    if (!device)
        device = std::make_unique<PulledOutput>(rate);
    return *device;
}

void PulledDevices::SetPresent(const std::string& uid, bool present)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (present)
        present_.insert(uid);
    else
        present_.erase(uid);
}

bool PulledDevices::Present(const std::string& uid) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return present_.count(uid) != 0;
}

std::function<std::unique_ptr<kivo::player::AudioOutput>()> PulledDevices::Factory()
{
    return [this] { return std::make_unique<DeviceOutput>(*this); };
}

double Played::SecondsAt(size_t frame, double deviceSpeed, unsigned rate) const
{
    // Finds the first buffer that starts after the frame; the one before it holds the frame. With
    // buffers starting at 0 and 512, frame 600 is 88 frames into the second, or 1.83 ms after its
    // pull at 48000 and speed 1.
    auto after = std::upper_bound(buffers.begin(), buffers.end(), frame,
                                  [](size_t f, const std::pair<size_t, int64_t>& b) { return f < b.first; });
    if (after == buffers.begin())
        return 0.0;
    const auto& buffer = *(after - 1);
    return buffer.second * 1e-9 + (frame - buffer.first) / (rate * deviceSpeed);
}

bool PullTogether(kivo::player::VirtualClock& clock, std::vector<PulledDevice*> devices, double seconds)
{
    const double start = static_cast<double>(clock.NowNs());
    const double end = start + seconds * 1e9;
    std::vector<double> due(devices.size(), start);
    std::vector<size_t> turn(devices.size(), 0);
    std::vector<float> block;
    bool ok = true;
    while (true) {
        // On a tie the device earlier in the list goes first. The list must not be empty.
        const size_t i = static_cast<size_t>(std::min_element(due.begin(), due.end()) - due.begin());
        if (due[i] >= end)
            break;
        const int64_t at = std::llround(due[i]);
        // Devices due at the same nanosecond are pulled without moving the clock in between. The
        // call stands before "&& ok" so that the clock moves on even after a failure.
        if (at > clock.NowNs())
            ok = clock.Advance(at - clock.NowNs(), at - clock.NowNs()) && ok;
        PulledDevice& d = *devices[i];
        const unsigned count = d.buffers[turn[i]++ % d.buffers.size()];
        block.assign(2 * count, 0.0f);
        // A device that is not open plays nothing.
        if (d.output->Started())
            ok = d.output->Pull(block.data(), count) && ok;
        // Noted before the samples are appended, so that the size so far, halved for stereo, is
        // this buffer's first frame.
        d.played.buffers.emplace_back(d.played.stereo.size() / 2, clock.NowNs());
        d.played.stereo.insert(d.played.stereo.end(), block.begin(), block.end());
        // Kept as a double so that fractions of a nanosecond are not lost: 512 frames at 48000
        // last 10666666.67 ns. A speed above 1 brings the next pull forward.
        due[i] += 1e9 * count / (d.output->Rate() * d.speed);
    }
    // The last pull falls before the end, so the clock is moved the rest of the way and a
    // following call starts exactly there.
    const int64_t last = std::llround(end);
    if (last > clock.NowNs())
        ok = clock.Advance(last - clock.NowNs(), last - clock.NowNs()) && ok;
    return ok;
}
