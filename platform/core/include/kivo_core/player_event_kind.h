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
    // Something the show asks for that cannot be played as asked (a missing
    // device, an unknown sound effect); the text says what, once.
    Warning,
};

constexpr int kPlayerEventKindCount = static_cast<int>(PlayerEventKind::Warning) + 1;

} // namespace notify
