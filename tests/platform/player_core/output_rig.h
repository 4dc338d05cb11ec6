#pragma once

#include "player_fixture.h"

#include "kivo_player_core/clock.h"
#include "kivo_player_core/player_options.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The devices of output paths, pulled by the test: a uid that is present
// opens its PulledOutput, any other fails to open, as a missing device does.
class PulledDevices
{
public:
    // Made at the rate given the first time.
    PulledOutput& Device(const std::string& uid, unsigned rate = 48000);
    void SetPresent(const std::string& uid, bool present);
    bool Present(const std::string& uid) const;
    // For PlayerOptions::pathOutputs.
    std::function<std::unique_ptr<kivo::player::AudioOutput>()> Factory();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<PulledOutput>> devices_;
    std::set<std::string> present_;
};

// What one device played: its frames, and the clock time each buffer was pulled.
struct Played
{
    std::vector<float> stereo;
    std::vector<std::pair<size_t, int64_t>> buffers; // first frame, clock ns

    // When frame f left the device, by the device's own crystal within its buffer.
    double SecondsAt(size_t frame, double deviceSpeed, unsigned rate) const;
};

// A device pulled by the test on the shared clock: each buffer when its own
// crystal says it is due; speed is device seconds per clock second.
struct PulledDevice
{
    PulledOutput* output = nullptr;
    double speed = 1.0;
    std::vector<unsigned> buffers{512}; // sizes, taken in turn
    Played played;
};

// Pulls the devices together for seconds of clock time, moving the clock on
// to each next pull, at each one's own rate. False when a device did not
// get its frames in time.
bool PullTogether(kivo::player::VirtualClock& clock, std::vector<PulledDevice*> devices, double seconds);
