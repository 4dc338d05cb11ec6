/*
 * Turns a parsed address and its arguments into calls on OscProcInterface. The address flags
 * choose the sound-effect, event or general branch, and the action text then chooses the call.
 * Arguments pass through small helpers that either supply a default or throw before the operation
 * is called, so a refused number never reaches the player. Unknown sound-effect and general
 * actions are ignored, whereas an unknown event action throws.
 */
#include "osc_command_dispatch.h"

#include "osc_names.h"

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

namespace kivo::osc {

namespace {

using Params = std::vector<std::unique_ptr<OscParam>>;
using PlainCommand = void (OscProcInterface::*)(const std::string&, const std::string&);

constexpr float kDefaultFadeSeconds = 0.25f;
constexpr float kDefaultFadeTarget = 0.5f;
constexpr float kDefaultVolumeStepDb = 1.0f;
constexpr int kDefaultPlayheadTicks = 1920;

// The general actions that take no arguments.
const std::map<std::string, PlainCommand>& PlainCommands()
{
    // Built on the first call and then shared. The entries are member pointers, so calling one
    // through procs still runs the override of the implementing class.
    static const std::map<std::string, PlainCommand> commands = {
        {"advance", &OscProcInterface::Advance},       {"go", &OscProcInterface::Advance},
        {"play", &OscProcInterface::Play},             {"pause", &OscProcInterface::PauseToggle},
        {"nextsong", &OscProcInterface::NextSong},     {"prevsong", &OscProcInterface::PrevSong},
        {"nextmarker", &OscProcInterface::NextMarker}, {"prevmarker", &OscProcInterface::PrevMarker},
        {"nextbar", &OscProcInterface::NextBar},       {"prevbar", &OscProcInterface::PrevBar},
    };
    return commands;
}

bool IsNumeric(const OscParam& param)
{
    return param.type == OscParamType::Int32 || param.type == OscParamType::Float32;
}

// A NaN or infinite argument would reach the player as a level or a time.
float FiniteNumber(const OscParam& param)
{
    const float value = param.ToFloat32();
    if (!std::isfinite(value))
        throw std::runtime_error("OSC argument is not a finite number.");
    return value;
}

// The dB value truncated toward zero; refused when no int holds it.
int WholeDb(const OscParam& param)
{
    const double db = FiniteNumber(param);
    // Casting a double that int can't hold is undefined behaviour, so the range is tested first.
    // Both limits are exclusive and lie one beyond int's own, because truncation brings anything
    // between them back into range; -6.9 becomes -6.
    if (!(db > static_cast<double>(std::numeric_limits<int>::min()) - 1.0
          && db < static_cast<double>(std::numeric_limits<int>::max()) + 1.0))
        throw std::runtime_error("OSC dB value is out of range.");
    return static_cast<int>(db);
}

// A linear level handed on as float; one beyond the float range is refused.
float LevelAsFloat(double linear)
{
    // Written as a negated comparison so that NaN is refused along with infinity and values that
    // are too large.
    if (!(linear <= static_cast<double>(std::numeric_limits<float>::max())))
        throw std::runtime_error("OSC level is out of range.");
    return static_cast<float>(linear);
}

void DispatchSfx(const OscCommandAddress& address, const Params& params, OscProcInterface& procs)
{
    const std::string& action = address.action;
    // The presence of arguments splits the actions: play and stop are recognised only without
    // them, fadeto only with them. An id of * has a special meaning here for stop alone.
    if (params.empty()) {
        if (action == "play")
            procs.PlaySfx(address.show, address.id);
        else if (action == "stop" && address.id == "*")
            procs.StopAllSfx(address.show);
        else if (action == "stop")
            procs.StopSfx(address.show, address.id);
        return;
    }
    if (action != "fadeto")
        return;
    if (params.size() == 1)
        throw std::runtime_error("OSC sound-effect fadeto needs a level and a time.");
    // The level comes first and the time second. The time is handed on in milliseconds, so 1.5
    // seconds arrives as 1500, whereas the general FadeTo passes seconds.
    const double target = DbToLinear(WholeDb(*params[0]));
    const float seconds = FiniteNumber(*params[1]);
    procs.FadeSfxTo(address.show, address.id, target, seconds * 1000.0f);
}

void DispatchEvent(const OscCommandAddress& address, OscProcInterface& procs)
{
    if (address.action != "advance" && address.action != "go")
        throw std::runtime_error("Unknown command for OSC event command.");
    procs.AdvanceEvent(address.show, address.song, address.id);
}

void FadeTo(const OscCommandAddress& address, const Params& params, OscProcInterface& procs)
{
    float target = kDefaultFadeTarget;
    float seconds = kDefaultFadeSeconds;
    // Exactly two arguments replace the defaults; with any other count both are ignored and the
    // fade goes to 0.5 in 0.25 seconds.
    if (params.size() == 2) {
        target = LevelAsFloat(DbToLinear(WholeDb(*params[0])));
        seconds = FiniteNumber(*params[1]);
    }
    procs.FadeTo(address.show, address.song, seconds, target, false);
}

float Volume(const Params& params)
{
    // Without a number the factor is 1.0, the same as 0 dB. Unlike the fade levels, fractions of a
    // dB count here: -20 gives 0.1 and -0.5 about 0.944.
    if (params.empty() || !IsNumeric(*params[0]))
        return 1.0f;
    const double db = FiniteNumber(*params[0]);
    return LevelAsFloat(std::pow(10.0, db / 20.0));
}

float VolumeStep(const Params& params)
{
    if (params.size() == 1 && IsNumeric(*params[0]))
        return FiniteNumber(*params[0]);
    return kDefaultVolumeStepDb;
}

int PlayheadTicks(const Params& params)
{
    // Only an integer argument is taken as ticks; a float falls back to the default instead of
    // being rounded.
    if (!params.empty() && params[0]->type == OscParamType::Int32)
        return params[0]->ToInt32();
    return kDefaultPlayheadTicks;
}

void DispatchGeneral(const OscCommandAddress& address, const Params& params, OscProcInterface& procs)
{
    const std::string& action = address.action;
    const std::string& show = address.show;
    const std::string& song = address.song;
    // The table is tried first, so an action listed there never reaches the comparisons below, and
    // its arguments are ignored.
    const auto plain = PlainCommands().find(action);
    if (plain != PlainCommands().end()) {
        (procs.*plain->second)(show, song);
    } else if (action == "fadeout") {
        const bool given = !params.empty() && IsNumeric(*params[0]);
        procs.FadeOut(show, song, given ? FiniteNumber(*params[0]) : kDefaultFadeSeconds);
    } else if (action == "fadeto") {
        FadeTo(address, params, procs);
    } else if (action == "stop") {
        procs.Stop(show, song);
        // The fixed address parses to id * and action stop, so after the song is stopped this ends
        // in StopAllSfx.
        DispatchSfx(ParseOscCommandAddress("/kivo/sfx/*/stop"), Params(), procs);
    } else if (action == "playheadfwd") {
        procs.PlayheadForward(show, song, PlayheadTicks(params));
    } else if (action == "playheadback") {
        procs.PlayheadBack(show, song, PlayheadTicks(params));
    } else if (action == "volume") {
        procs.SetVolume(Volume(params));
    } else if (action == "volumeup") {
        procs.StepVolume(show, song, VolumeStep(params));
    } else if (action == "volumedown") {
        // The step is negated, so volumedown with 3 steps by -3 dB, without an argument by -1 dB,
        // and with -3 raises the level by 3 dB.
        procs.StepVolume(show, song, -VolumeStep(params));
    }
}

} // namespace

void DispatchOscCommand(const OscCommandAddress& address, const OscMessage& message, OscProcInterface& procs)
{
    // Sound effects are tested first, so an address with both an sfx and an event pair goes there,
    // carrying the id of whichever pair came last.
    if (address.isSfx)
        DispatchSfx(address, message.params, procs);
    else if (address.isEvent)
        DispatchEvent(address, procs);
    else
        DispatchGeneral(address, message.params, procs);
}

} // namespace kivo::osc
