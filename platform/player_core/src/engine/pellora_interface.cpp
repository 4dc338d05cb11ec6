/*
 * Gives access to the current song's tracks and mixer through the engine. Names and the vocal flag
 * are read from the show's song data, while the mixer values come from the engine's track states.
 * Mixer reads go through a lookup by id, and changes go through a small function handed to the
 * engine. An unknown track id throws std::out_of_range, except when listing names.
 */
#include "kivo_player_core/pellora_interface.h"

#include "kivo_player_core/engine.h"

#include <stdexcept>

namespace {

using Track = kivo::player::Engine::TrackState;

// Returns a copy, so altering the result does not reach the engine; changes go through Change.
Track Find(const kivo::player::Engine& engine, std::uint16_t id)
{
    for (const Track& t : engine.Tracks())
        if (t.id == id)
            return t;
    throw std::out_of_range("The song has no track " + std::to_string(id) + ".");
}

// UpdateTrack's false result is taken to mean an unknown id and becomes the same exception that
// Find throws.
void Change(kivo::player::Engine& engine, std::uint16_t id, const std::function<void(Track&)>& change)
{
    if (!engine.UpdateTrack(id, change))
        throw std::out_of_range("The song has no track " + std::to_string(id) + ".");
}

} // namespace

std::map<std::uint16_t, std::string> PelloraInterface::GetTrackNamesByTrackId() const
{
    std::map<std::uint16_t, std::string> names;
    const auto& song = engine().Show().songs[engine().SongIndex()];
    // Should two tracks share an id, the later name replaces the earlier one.
    for (const auto& t : song.tracks)
        names[t.id] = t.name;
    return names;
}

bool PelloraInterface::GetTrackIsVocalTrack(std::uint16_t trackId) const
{
    const auto& song = engine().Show().songs[engine().SongIndex()];
    for (const auto& t : song.tracks)
        if (t.id == trackId)
            return t.vocal;
    throw std::out_of_range("The song has no track " + std::to_string(trackId) + ".");
}

bool PelloraInterface::GetTrackIsMuted(std::uint16_t id) const { return Find(engine(), id).muted; }
bool PelloraInterface::GetTrackIsSoloed(std::uint16_t id) const { return Find(engine(), id).soloed; }
std::uint8_t PelloraInterface::GetTrackPan(std::uint16_t id) const { return Find(engine(), id).pan; }
std::uint8_t PelloraInterface::GetTrackVolume(std::uint16_t id) const { return Find(engine(), id).volume; }
std::uint8_t PelloraInterface::GetTrackProgramId(std::uint16_t id) const { return Find(engine(), id).program; }

void PelloraInterface::SetTrackIsMuted(std::uint16_t id, bool muted)
{
    Change(engine(), id, [muted](Track& t) { t.muted = muted; });
}

void PelloraInterface::SetTrackIsSoloed(std::uint16_t id, bool soloed)
{
    // The function touches this track's flag alone.
    Change(engine(), id, [soloed](Track& t) { t.soloed = soloed; });
}

void PelloraInterface::SetTrackIsMutedByOtherSolo(std::uint16_t id, bool muted)
{
    // Kept apart from muted, so GetTrackIsMuted does not report it and clearing it leaves the
    // track's own mute as it was.
    Change(engine(), id, [muted](Track& t) { t.mutedByOtherSolo = muted; });
}

void PelloraInterface::SetTrackPan(std::uint16_t id, std::uint8_t pan)
{
    Change(engine(), id, [pan](Track& t) { t.pan = pan; });
}

void PelloraInterface::SetTrackVolume(std::uint16_t id, std::uint8_t volume)
{
    Change(engine(), id, [volume](Track& t) { t.volume = volume; });
}

void PelloraInterface::SetTrackProgramId(std::uint16_t id, std::uint8_t program)
{
    Change(engine(), id, [program](Track& t) { t.program = program; });
}

void PelloraInterface::SetClickVolume(std::uint8_t volume)
{
    engine().SetClickVolume(volume);
}

std::uint8_t PelloraInterface::GetClickVolume() const
{
    return engine().ClickVolume();
}

void PelloraInterface::ResetMixerToDefaultSettings()
{
    engine().ResetMixer();
}
