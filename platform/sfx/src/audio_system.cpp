/*
 * Picks an RtAudio backend by first looking for running sound servers through environment
 * variables and socket files, without connecting to them. Open turns the findings into an ordered
 * list of candidates and tries each until one reports a device. Nothing is cached, so each call
 * looks afresh.
 */
#include "sfx/audio_system.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kivo::audio {

namespace {

bool IsSocket(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

bool AudioSystem::JackServerRuns()
{
    // With uid 1000 and none of the variables set, the first paths tried are
    // /dev/shm/jack-1000/default/jack_0 and /dev/shm/jack_default_1000_0.
    const std::string server = Env("JACK_DEFAULT_SERVER").empty() ? "default" : Env("JACK_DEFAULT_SERVER");
    const std::string uid = std::to_string(::getuid());
    std::vector<std::string> folders{"/dev/shm", "/tmp"};
    if (!Env("JACK_TMPDIR").empty())
        folders.insert(folders.begin(), Env("JACK_TMPDIR"));
    for (const std::string& folder : folders) {
        // JACK 1 keeps a folder per user and server, JACK 2 one socket each.
        if (IsSocket(folder + "/jack-" + uid + "/" + server + "/jack_0")
            || IsSocket(folder + "/jack_" + server + "_" + uid + "_0"))
            return true;
    }
    return false;
}

bool AudioSystem::SoundServerRuns()
{
    // A non-empty PULSE_SERVER counts as a running server unchecked, since it may name a remote
    // one that has no local socket.
    if (!Env("PULSE_SERVER").empty())
        return true;
    if (!Env("PULSE_RUNTIME_PATH").empty() && IsSocket(Env("PULSE_RUNTIME_PATH") + "/native"))
        return true;
    if (!Env("XDG_RUNTIME_DIR").empty() && IsSocket(Env("XDG_RUNTIME_DIR") + "/pulse/native"))
        return true;
    // A server for the whole system.
    return IsSocket("/run/pulse/native") || IsSocket("/var/run/pulse/native");
}

std::unique_ptr<RtAudio> AudioSystem::Open()
{
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    std::vector<RtAudio::Api> apis;
    if (JackServerRuns())
        apis.push_back(RtAudio::UNIX_JACK);
    if (SoundServerRuns())
        apis.push_back(RtAudio::LINUX_PULSE);
    // ALSA needs no server, so it is a candidate each time, after the servers.
    apis.push_back(RtAudio::LINUX_ALSA);
    std::unique_ptr<RtAudio> audio;
    for (const RtAudio::Api api : apis) {
        if (std::find(compiled.begin(), compiled.end(), api) == compiled.end())
            continue;
        audio = std::make_unique<RtAudio>(api);
        audio->showWarnings(false);
        if (audio->getDeviceCount() > 0)
            break;
    }
    // Null when no candidate is compiled in; otherwise the last one tried, which may have no
    // devices.
    return audio;
}

} // namespace kivo::audio
