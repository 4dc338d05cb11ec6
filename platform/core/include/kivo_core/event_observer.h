#pragma once

#include "kivo_core/player_event_kind.h"

#include <functional>
#include <memory>

namespace notify {

// Receives playback events from the process-wide bus (see event_bus.h).
//
//   observer.SetCallbackFunc(&OnPlayerEvent, this);
//   observer.RegisterPlayhead(13);      // report playhead events with id 13
//
// The callback runs on the publisher's (player core's) thread with
// (id, value, text, user). Registering a kind again replaces its id.
// Destruction unregisters and waits until a callback in flight has returned;
// it may even run inside this observer's own callback.
class EventObserver {
public:
    using Callback = std::function<void(int id, int value, const char* text, void* user)>;

    EventObserver();
    ~EventObserver();
    EventObserver(const EventObserver&) = delete;
    EventObserver& operator=(const EventObserver&) = delete;

    void SetCallbackFunc(Callback callback, void* user);

    void Register(PlayerEventKind kind, int id);
    void Unregister(PlayerEventKind kind);
    void UnregisterAll();

    void RegisterPlaybackStarted(int id) { Register(PlayerEventKind::PlaybackStarted, id); }
    void RegisterPlaybackStopped(int id) { Register(PlayerEventKind::PlaybackStopped, id); }
    void RegisterPlaybackPaused(int id) { Register(PlayerEventKind::PlaybackPaused, id); }
    void RegisterPlaybackFading(int id) { Register(PlayerEventKind::PlaybackFading, id); }
    void RegisterStatusFlowControl(int id) { Register(PlayerEventKind::StatusFlowControl, id); }
    void RegisterKey(int id) { Register(PlayerEventKind::Key, id); }
    void RegisterTempo(int id) { Register(PlayerEventKind::Tempo, id); }
    void RegisterMeter(int id) { Register(PlayerEventKind::Meter, id); }
    void RegisterTransposition(int id) { Register(PlayerEventKind::Transposition, id); }
    void RegisterTempoScale(int id) { Register(PlayerEventKind::TempoScale, id); }
    void RegisterBarBeat(int id) { Register(PlayerEventKind::BarBeat, id); }
    void RegisterMarker(int id) { Register(PlayerEventKind::Marker, id); }
    void RegisterPageNum(int id) { Register(PlayerEventKind::PageNum, id); }
    void RegisterPlayhead(int id) { Register(PlayerEventKind::Playhead, id); }
    void RegisterSongTitle(int id) { Register(PlayerEventKind::SongTitle, id); }
    void RegisterSongLoaded(int id) { Register(PlayerEventKind::SongLoaded, id); }
    void RegisterLearnedMIDICommand(int id) { Register(PlayerEventKind::LearnedMIDICommand, id); }
    void RegisterMIDICommandCanceled(int id) { Register(PlayerEventKind::MIDICommandCanceled, id); }
    void RegisterMidiNotification(int id) { Register(PlayerEventKind::MidiNotification, id); }
    void RegisterVampOn(int id) { Register(PlayerEventKind::VampOn, id); }
    void RegisterVampOff(int id) { Register(PlayerEventKind::VampOff, id); }
    void RegisterStatusVolume(int id) { Register(PlayerEventKind::StatusVolume, id); }
    void RegisterWarning(int id) { Register(PlayerEventKind::Warning, id); }

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace notify
