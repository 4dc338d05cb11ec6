#pragma once

#include "kivo_core/player_event_kind.h"

#include <string>

namespace notify {

// Publishing side of the process-wide bus of playback events.
//
// The player core reports an event with
//     notify::PublishPlayerEvent(notify::PlayerEventKind::Playhead, tick, "");
// which calls, synchronously on the publishing thread, the callback of every
// notify::EventObserver registered for that kind, each with the identifier
// that observer registered the kind with, the value, the text and the
// observer's user pointer. Safe from any thread; observers may come and go
// meanwhile (an observer's destructor waits for its callback in flight).
void PublishPlayerEvent(PlayerEventKind kind, int value, const std::string& text = std::string());

// Whether any observer is registered for the kind (lets a publisher skip
// building texts nobody reads).
bool HasPlayerEventObservers(PlayerEventKind kind);

} // namespace notify
