#pragma once

namespace notify {

// The kinds of playback event the player core reports through the event bus.
enum class PlayerEventKind {
    PlaybackStarted,
    PlaybackStopped,
    PlaybackPaused,
    PlaybackFading,
    StatusFlowControl,
    Key,
    Tempo,
    Meter,
    Transposition,
    TempoScale,
    BarBeat,
    Marker,
    PageNum,
    Playhead,
    SongTitle,
    SongLoaded,
    LearnedMIDICommand,
    MIDICommandCanceled,
    MidiNotification,
    VampOn,
    VampOff,
    StatusVolume,
};

constexpr int kPlayerEventKindCount = static_cast<int>(PlayerEventKind::StatusVolume) + 1;

} // namespace notify
