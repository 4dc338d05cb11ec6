#pragma once

#include "kivo_core/event_observer.h"
#include "kivo_core/player_event_kind.h"

#include <array>

namespace kivo::qt {

// The kinds the main window's player-event observer registers, in the order
// it registers them; each is reported with its own value as identifier
// (notify::PlayerEventId), which the main window's dispatch switches on.
extern const std::array<notify::PlayerEventKind, notify::kPlayerEventKindCount> kPlayerEventRegistrations;

void RegisterPlayerEvents(notify::EventObserver& observer);

} // namespace kivo::qt
