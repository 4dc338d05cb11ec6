#pragma once

namespace notify {

// The kinds of playback event the player core reports through the event bus.
// The values are the identifiers of the player's event table: the main
// window registers each kind with its own value and dispatches on it, and
// the engine's event kinds are checked against them at compile time.
enum class PlayerEventKind {
    PlaybackStarted = 0,
    PlaybackStopped = 1,
    PlaybackPaused = 2,
    PlaybackFading = 3,
    StatusFlowControl = 4,
    Key = 5,
    Tempo = 6,
    Meter = 7,
    Transposition = 8,
    TempoScale = 9,
    BarBeat = 10,
    Marker = 11,
    PageNum = 12,
    Playhead = 13,
    SongTitle = 14,
    SongLoaded = 15,
    LearnedMIDICommand = 16,
    MIDICommandCanceled = 17,
    MidiNotification = 18,
    VampOn = 19,
    VampOff = 20,
    StatusVolume = 21,
    // Something the show asks for that cannot be played as asked (a missing
    // device, an unknown sound effect); the text says what, once.
    Warning = 22,
};

constexpr int kPlayerEventKindCount = static_cast<int>(PlayerEventKind::Warning) + 1;

// The identifier a kind is reported with where it is registered with its own
// value.
constexpr int PlayerEventId(PlayerEventKind kind)
{
    return static_cast<int>(kind);
}

constexpr bool IsPlayerEventId(int id)
{
    return id >= 0 && id < kPlayerEventKindCount;
}

} // namespace notify
