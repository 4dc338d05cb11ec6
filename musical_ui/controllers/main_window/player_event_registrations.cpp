#include "player_event_registrations.h"

namespace kivo::qt {

using notify::EventObserver;

const std::array<PlayerEventRegistration, 23> kPlayerEventRegistrations = {{
    {&EventObserver::RegisterPageNum, 12},
    {&EventObserver::RegisterPlayhead, 13},
    {&EventObserver::RegisterPlaybackStarted, 0},
    {&EventObserver::RegisterPlaybackStopped, 1},
    {&EventObserver::RegisterPlaybackPaused, 2},
    {&EventObserver::RegisterPlaybackFading, 3},
    {&EventObserver::RegisterKey, 5},
    {&EventObserver::RegisterTempo, 6},
    {&EventObserver::RegisterMeter, 7},
    {&EventObserver::RegisterTransposition, 8},
    {&EventObserver::RegisterTempoScale, 9},
    {&EventObserver::RegisterVampOn, 19},
    {&EventObserver::RegisterVampOff, 20},
    {&EventObserver::RegisterBarBeat, 10},
    {&EventObserver::RegisterSongTitle, 14},
    {&EventObserver::RegisterSongLoaded, 15},
    {&EventObserver::RegisterStatusFlowControl, 4},
    {&EventObserver::RegisterMidiNotification, 18},
    {&EventObserver::RegisterLearnedMIDICommand, 16},
    {&EventObserver::RegisterMIDICommandCanceled, 17},
    {&EventObserver::RegisterStatusVolume, 21},
    {&EventObserver::RegisterMarker, 11},
    {&EventObserver::RegisterWarning, 22},
}};

void RegisterPlayerEvents(EventObserver& observer)
{
    for (const PlayerEventRegistration& registration : kPlayerEventRegistrations)
        (observer.*registration.registerKind)(registration.id);
}

} // namespace kivo::qt
