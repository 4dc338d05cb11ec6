#pragma once

#include <memory>

class RtAudio;

namespace kivo::audio {

// Opens the machine's audio system for RtAudio without starting a sound
// server or a JACK server on the way. RtAudio's own search asks every API it
// was built with, and the JACK client library runs jackd to find its folder
// even when told not to start a server, and the sound server's library may
// spawn its server; so a server's API is asked only when its socket is there.
class AudioSystem
{
public:
    // The first of the running JACK server, the running sound server and
    // ALSA that lists a device; else the last of them, with no devices.
    // Null when RtAudio has none of them.
    static std::unique_ptr<RtAudio> Open();

    static bool JackServerRuns();
    static bool SoundServerRuns();
};

} // namespace kivo::audio
