#pragma once

#include "kivo_core/event_observer.h"

#include <array>

namespace kivo::qt {

// One registration of the main window's player-event observer: the kind of
// event and the identifier its events are reported with.
struct PlayerEventRegistration
{
    void (notify::EventObserver::*registerKind)(int id);
    int id;
};

// In the order the main window registers them; the dispatch of the main
// window reads the identifiers.
extern const std::array<PlayerEventRegistration, 23> kPlayerEventRegistrations;

void RegisterPlayerEvents(notify::EventObserver& observer);

} // namespace kivo::qt
