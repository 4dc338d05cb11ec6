/*
 * Puts per-track and click mixer calls on top of Interface, keyed by a 16-bit track id. The class
 * adds no data members and inherits the base constructors, so it is built just as the base is.
 */
#pragma once

#include "kivo_player_core/interface.h"

// The player with this product family's mixer: per-track mute, solo, volume,
// pan and program, and the click volume. Values are 0 to 127.
class PelloraInterface : public Interface
{
public:
    using Interface::Interface;

    // Returned by value: changing the map does not change the player's tracks.
    std::map<std::uint16_t, std::string> GetTrackNamesByTrackId() const;
    bool GetTrackIsVocalTrack(std::uint16_t trackId) const;
    bool GetTrackIsMuted(std::uint16_t trackId) const;
    void SetTrackIsMuted(std::uint16_t trackId, bool muted);
    bool GetTrackIsSoloed(std::uint16_t trackId) const;
    void SetTrackIsSoloed(std::uint16_t trackId, bool soloed);
    // Set apart from SetTrackIsMuted; this class declares no getter to read it back.
    void SetTrackIsMutedByOtherSolo(std::uint16_t trackId, bool muted);
    std::uint8_t GetTrackPan(std::uint16_t trackId) const;
    void SetTrackPan(std::uint16_t trackId, std::uint8_t pan);
    std::uint8_t GetTrackVolume(std::uint16_t trackId) const;
    void SetTrackVolume(std::uint16_t trackId, std::uint8_t volume);
    std::uint8_t GetTrackProgramId(std::uint16_t trackId) const;
    void SetTrackProgramId(std::uint16_t trackId, std::uint8_t program);
    void SetClickVolume(std::uint8_t volume);
    std::uint8_t GetClickVolume() const;
    void ResetMixerToDefaultSettings();
};
