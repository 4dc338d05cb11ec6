/*
 * Registers the player event kinds with an observer in one fixed order. The table kOrder is
 * checked by EachKindOnce while compiling and then published as kPlayerEventRegistrations.
 * RegisterPlayerEvents walks that array and gives each kind its own id as identifier.
 */
#include "player_event_registrations.h"

namespace kivo::qt {

namespace {

using notify::EventObserver;
using notify::PlayerEventKind;

using Registrations = std::array<PlayerEventKind, notify::kPlayerEventKindCount>;

constexpr Registrations kOrder = {{
    PlayerEventKind::PageNum,
    PlayerEventKind::Playhead,
    PlayerEventKind::PlaybackStarted,
    PlayerEventKind::PlaybackStopped,
    PlayerEventKind::PlaybackPaused,
    PlayerEventKind::PlaybackFading,
    PlayerEventKind::Key,
    PlayerEventKind::Tempo,
    PlayerEventKind::Meter,
    PlayerEventKind::Transposition,
    PlayerEventKind::TempoScale,
    PlayerEventKind::VampOn,
    PlayerEventKind::VampOff,
    PlayerEventKind::BarBeat,
    PlayerEventKind::SongTitle,
    PlayerEventKind::SongLoaded,
    PlayerEventKind::StatusFlowControl,
    PlayerEventKind::MidiNotification,
    PlayerEventKind::LearnedMIDICommand,
    PlayerEventKind::MIDICommandCanceled,
    PlayerEventKind::StatusVolume,
    PlayerEventKind::Marker,
    PlayerEventKind::Warning,
}};

// The table has as many entries as there are kinds, so if none repeats, none is missing. A second
// Tempo, for example, would find its counter at 1 and fail. The id is range-checked before it
// indexes seen.
constexpr bool EachKindOnce(const Registrations& registrations)
{
    std::array<int, notify::kPlayerEventKindCount> seen{};
    for (PlayerEventKind kind : registrations) {
        const int id = notify::PlayerEventId(kind);
        if (!notify::IsPlayerEventId(id) || seen[id]++ != 0)
            return false;
    }
    return true;
}

// A kind left out would never reach the main window.
static_assert(EachKindOnce(kOrder), "every player event kind is registered exactly once");

} // namespace

// The extern declaration in the header gives this array external linkage, which const alone would
// not.
const Registrations kPlayerEventRegistrations = kOrder;

void RegisterPlayerEvents(EventObserver& observer)
{
    for (PlayerEventKind kind : kPlayerEventRegistrations)
        observer.Register(kind, notify::PlayerEventId(kind));
}

} // namespace kivo::qt
