#pragma once

#include "osc_message.h"

#include <string>

namespace kivo::osc {

// The commands the OSC server hands on, one operation per command. Show and
// song are the address's parts, empty when it has none. Every operation does
// nothing by default, except Error, which reports on standard error.
// The order of the operations is part of the interface.
class OscProcInterface
{
public:
    virtual void Stop(const std::string& show, const std::string& song);
    virtual void Play(const std::string& show, const std::string& song);
    virtual void FadeOut(const std::string& show, const std::string& song, float seconds);
    virtual void FadeTo(const std::string& show, const std::string& song, float seconds, float targetLinear,
                        bool gotoNextSong);
    virtual void NextSong(const std::string& show, const std::string& song);
    virtual void PrevSong(const std::string& show, const std::string& song);
    virtual void PrevMarker(const std::string& show, const std::string& song);
    virtual void NextMarker(const std::string& show, const std::string& song);
    virtual void PrevBar(const std::string& show, const std::string& song);
    virtual void NextBar(const std::string& show, const std::string& song);
    virtual void PlayheadForward(const std::string& show, const std::string& song, int ticks);
    // ticks is positive: the distance to go back
    virtual void PlayheadBack(const std::string& show, const std::string& song, int ticks);
    virtual void SetVolume(float linear);
    virtual void StepVolume(const std::string& show, const std::string& song, float stepDb);
    virtual void Advance(const std::string& show, const std::string& song);
    virtual void PauseToggle(const std::string& show, const std::string& song);
    virtual void AdvanceEvent(const std::string& show, const std::string& song, const std::string& eventId);
    virtual void Error(const std::string& detail, const std::string& context);
    virtual void PlaySfx(const std::string& show, const std::string& sfxId);
    virtual void StopSfx(const std::string& show, const std::string& sfxId);
    virtual void StopAllSfx(const std::string& show);
    virtual void MessageReceived(const OscMessage& message);
    virtual void FadeSfxTo(const std::string& show, const std::string& sfxId, double targetLinear,
                           float milliseconds);
    virtual ~OscProcInterface();
};

} // namespace kivo::osc
