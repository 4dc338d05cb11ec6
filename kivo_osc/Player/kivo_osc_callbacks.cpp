/*
 * Carries out OSC commands on the player, either by calling it directly or by emitting a Qt signal
 * for fades, markers, bars and playhead jumps. Most commands first pass Accepted, which drops
 * those meant for another show or song; an empty show or song matches the current one. Play
 * differs in that another song's number loads that song. Several paths that set the player going
 * also emit RequestPlayQueudOscEvents, after the player call.
 */
#include "kivo_osc_callbacks.h"

#include "osc_names.h"

#include "kivo_core/editor.h"
#include "kivo_player_core/interface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace kivo {

KivoOscCallbacks::KivoOscCallbacks(std::shared_ptr<Interface> player, std::string showName)
    : player_(std::move(player))
    , showName_(std::move(showName))
    , oscShowName_(kivo::osc::MakeOscSafeName(showName_))
{
}

bool KivoOscCallbacks::ShowAccepted(const std::string& show) const
{
    // The incoming name is compared with the OSC-safe form, not with the show's name as written.
    return show.empty() || show == oscShowName_;
}

bool KivoOscCallbacks::SongAccepted(const std::string& song) const
{
    return song.empty() || song == player_->GetCurrentSongNumber();
}

bool KivoOscCallbacks::Accepted(const std::string& show, const std::string& song) const
{
    // player_ is tested first because SongAccepted dereferences it.
    return player_ && ShowAccepted(show) && SongAccepted(song);
}

float KivoOscCallbacks::FadeMilliseconds(float seconds)
{
    // NaN fails the comparison and counts as no time.
    if (!(seconds > 0.0f))
        return 0.0f;
    // 2.5 s becomes 2500 ms; an infinite time ends at kMaxFadeMs.
    return std::min(seconds * 1000.0f, kMaxFadeMs);
}

bool KivoOscCallbacks::ParseEventId(const std::string& text, std::uint32_t& id)
{
    // The largest id, 4294967295, has ten digits. Ten digits cannot overflow the 64-bit sum, so
    // one range check after the loop is enough. Signs and spaces are refused, leading zeros are
    // accepted, and id is written only on success.
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX)
        return false;
    id = static_cast<std::uint32_t>(value);
    return true;
}

void KivoOscCallbacks::Stop(const std::string& show, const std::string& song)
{
    if (Accepted(show, song))
        player_->Stop();
}

void KivoOscCallbacks::Play(const std::string& show, const std::string& song)
{
    // Accepted would not do here: a song other than the current one is a valid request to load it.
    if (!player_ || !ShowAccepted(show))
        return;
    if (SongAccepted(song)) {
        // Stopping first makes Play on the current song a fresh start even while it is playing.
        player_->Stop();
        player_->Play();
        emit RequestPlayQueudOscEvents();
        return;
    }
    try {
        // Thrown inside the try so that an unknown song is reported through the same Error call as
        // a failed load.
        if (!player_->SongExists(song))
            throw std::runtime_error("Song " + song + " does not exist.");
        player_->LoadSong(player_->GetActualSongNumber(song));
        player_->Play();
        emit RequestPlayQueudOscEvents();
    } catch (const std::exception& failure) {
        Error(failure.what(), "OSC was unable to load and play the specified song number");
    }
}

void KivoOscCallbacks::FadeOut(const std::string& show, const std::string& song, float seconds)
{
    if (Accepted(show, song))
        emit FadeRequested(FadeMilliseconds(seconds));
}

void KivoOscCallbacks::FadeTo(const std::string& show, const std::string& song, float seconds, float targetLinear,
                              bool gotoNextSong)
{
    if (Accepted(show, song))
        emit FadeToRequested(FadeMilliseconds(seconds), targetLinear, gotoNextSong);
}

void KivoOscCallbacks::NextSong(const std::string& show, const std::string& song)
{
    if (Accepted(show, song))
        player_->NextSong();
}

void KivoOscCallbacks::PrevSong(const std::string& show, const std::string& song)
{
    if (Accepted(show, song))
        player_->PrevSong();
}

void KivoOscCallbacks::PrevMarker(const std::string& show, const std::string& song)
{
    if (Accepted(show, song))
        emit PrevMarkerRequested();
}

void KivoOscCallbacks::NextMarker(const std::string& show, const std::string& song)
{
    if (Accepted(show, song))
        emit NextMarkerRequested();
}

void KivoOscCallbacks::PrevBar(const std::string& show, const std::string& song)
{
    if (Accepted(show, song))
        emit PrevBarRequested();
}

void KivoOscCallbacks::NextBar(const std::string& show, const std::string& song)
{
    if (Accepted(show, song))
        emit NextBarRequested();
}

void KivoOscCallbacks::PlayheadForward(const std::string& show, const std::string& song, int ticks)
{
    if (Accepted(show, song))
        emit PlayheadJumpRequested(ticks);
}

void KivoOscCallbacks::PlayheadBack(const std::string& show, const std::string& song, int ticks)
{
    if (!Accepted(show, song))
        return;
    // Negating INT_MIN would overflow.
    const std::int64_t back = -static_cast<std::int64_t>(ticks);
    // 480 ticks back become a jump of -480. INT_MIN turns into 2147483648, one more than an int
    // holds, and is clamped to 2147483647.
    emit PlayheadJumpRequested(static_cast<int>(std::clamp<std::int64_t>(back, INT_MIN, INT_MAX)));
}

// Takes no show or song, so it acts whichever song is current.
void KivoOscCallbacks::SetVolume(float linear)
{
    if (player_)
        player_->SetVolume(static_cast<double>(linear), kivo_audio::Linear);
}

void KivoOscCallbacks::StepVolume(const std::string& show, const std::string& song, float stepDb)
{
    if (!Accepted(show, song))
        return;
    const double volume = player_->GetVolume();
    // Silence has no level in decibels, as the logarithm of 0 is minus infinity; a step therefore
    // leaves it at 0.
    if (volume <= 0.0) {
        player_->SetVolume(0.0, kivo_audio::Linear);
        return;
    }
    // A volume of 0.5 is about -6.02 dB; a step of +6 dB gives -0.02 dB, which is about 0.998
    // linear.
    const float db = static_cast<float>(20.0 * std::log10(volume)) + stepDb;
    const float linear = static_cast<float>(std::pow(10.0, static_cast<double>(db) / 20.0));
    player_->SetVolume(static_cast<double>(linear), kivo_audio::Linear);
}

void KivoOscCallbacks::Advance(const std::string& show, const std::string& song)
{
    if (!Accepted(show, song))
        return;
    player_->Continue();
    emit RequestPlayQueudOscEvents();
}

void KivoOscCallbacks::PauseToggle(const std::string& show, const std::string& song)
{
    if (!Accepted(show, song))
        return;
    if (player_->GetIsPaused()) {
        player_->Continue();
        emit RequestPlayQueudOscEvents();
    } else {
        player_->Pause(false);
    }
}

// Moves playback on past the event with this id. An id that is malformed or unknown, or a player
// without an editor, leaves playback as it is.
void KivoOscCallbacks::AdvanceEvent(const std::string& show, const std::string& song, const std::string& eventId)
{
    if (!Accepted(show, song))
        return;
    std::uint32_t id = 0;
    if (!ParseEventId(eventId, id))
        return;
    CL::Editor* editor = player_->GetChangeLogEditor();
    if (!editor)
        return;
    const std::map<std::uint32_t, const cmn::KivoEvent*> events = editor->GetEventsByEventId();
    const auto found = events.find(id);
    if (found == events.end() || !found->second)
        return;
    const cmn::KivoEvent& event = *found->second;
    const std::uint32_t tick = player_->GetTickIndex();
    const std::uint32_t start = event.start();
    // A point event keeps its end at its start: it has no range.
    const std::uint32_t end = event.IsPairedEvent() ? event.end() : 0;
    // With a range of 100 to 200, tick 150 continues from where it is, while ticks 50 and 250 both
    // go to 200. Both ends count as inside.
    if (end != 0) {
        if (start <= tick && tick <= end)
            player_->Continue();
        else
            SeekAndContinue(end);
        return;
    }
    // A point event continues in place only on its exact tick; from anywhere else, before or
    // after, playback goes to its start.
    if (tick == start) {
        player_->Continue();
        emit RequestPlayQueudOscEvents();
    } else {
        SeekAndContinue(start);
    }
}

// Expects a valid player, which AdvanceEvent has checked through Accepted.
void KivoOscCallbacks::SeekAndContinue(std::uint32_t target)
{
    const std::string song = player_->GetCurrentSongNumber();
    // A target at or past the end of the song's audio is not sought; the player moves to the next
    // song instead.
    if (target < player_->GetSongAudioEndTick(song)) {
        player_->Pause(false);
        player_->Seek(target);
        player_->Continue();
        emit RequestPlayQueudOscEvents();
        return;
    }
    // Asked for the song being left, whose number was copied before NextSong. Only the value 1
    // makes the next song continue at once.
    const std::uint8_t attacca = player_->GetAttacca(song);
    player_->NextSong();
    if (attacca == 1) {
        player_->Continue();
        emit RequestPlayQueudOscEvents();
    }
}

void KivoOscCallbacks::MessageReceived(const kivo::osc::OscMessage&)
{
    // The message's content is not passed on; the signal only tells that one arrived.
    emit Notification();
}

} // namespace kivo
