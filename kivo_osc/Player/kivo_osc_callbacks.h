#pragma once

#include "osc_proc_interface.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class Interface;

namespace kivo {

// The OSC server's commands for the loaded show: checks that a command is
// meant for this show and the current song, then drives the player core or
// asks the main window, through the signals, for what it does itself.
// Runs on the GUI thread, inside the server's datagram handling.
class KivoOscCallbacks : public QObject, public kivo::osc::OscProcInterface
{
    Q_OBJECT

public:
    // Fades are capped at this many milliseconds.
    static constexpr float kMaxFadeMs = 10000.0f;

    KivoOscCallbacks(std::shared_ptr<Interface> player, std::string showName);

    const std::string& GetOscShowName() const { return oscShowName_; }

    void Stop(const std::string& show, const std::string& song) override;
    void Play(const std::string& show, const std::string& song) override;
    void FadeOut(const std::string& show, const std::string& song, float seconds) override;
    void FadeTo(const std::string& show, const std::string& song, float seconds, float targetLinear,
                bool gotoNextSong) override;
    void NextSong(const std::string& show, const std::string& song) override;
    void PrevSong(const std::string& show, const std::string& song) override;
    void PrevMarker(const std::string& show, const std::string& song) override;
    void NextMarker(const std::string& show, const std::string& song) override;
    void PrevBar(const std::string& show, const std::string& song) override;
    void NextBar(const std::string& show, const std::string& song) override;
    void PlayheadForward(const std::string& show, const std::string& song, int ticks) override;
    void PlayheadBack(const std::string& show, const std::string& song, int ticks) override;
    void SetVolume(float linear) override;
    void StepVolume(const std::string& show, const std::string& song, float stepDb) override;
    void Advance(const std::string& show, const std::string& song) override;
    void PauseToggle(const std::string& show, const std::string& song) override;
    void AdvanceEvent(const std::string& show, const std::string& song, const std::string& eventId) override;
    void MessageReceived(const kivo::osc::OscMessage& message) override;

    // Milliseconds for a fade of that many seconds: at most kMaxFadeMs,
    // never negative.
    static float FadeMilliseconds(float seconds);
    // The event id an address names: digits only, within 32 bits.
    static bool ParseEventId(const std::string& text, std::uint32_t& id);

signals:
    void FadeRequested(float fadeTime);
    // The target is a linear volume factor, 1.0 unchanged.
    void FadeToRequested(float fadeTime, float targetVolumePercent, bool gotoNextSong);
    void RequestPlayQueudOscEvents();
    void Notification();
    void NextMarkerRequested();
    void PrevMarkerRequested();
    void NextBarRequested();
    void PrevBarRequested();
    void PlayheadJumpRequested(int ticks);

private:
    bool ShowAccepted(const std::string& show) const;
    bool SongAccepted(const std::string& song) const;
    bool Accepted(const std::string& show, const std::string& song) const;
    void SeekAndContinue(std::uint32_t target);

    std::shared_ptr<Interface> player_;
    std::string showName_;
    std::string oscShowName_;
};

} // namespace kivo
