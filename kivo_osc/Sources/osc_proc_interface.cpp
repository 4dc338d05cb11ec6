/*
 * Supplies the default bodies of the command interface, so an implementation overrides only the
 * commands it acts on and the others pass without effect. The defaults keep no state, and only
 * Error produces output.
 */
#include "osc_proc_interface.h"

#include <iostream>

namespace kivo::osc {

void OscProcInterface::Stop(const std::string&, const std::string&) {}
void OscProcInterface::Play(const std::string&, const std::string&) {}
void OscProcInterface::FadeOut(const std::string&, const std::string&, float) {}
// The time is in seconds and comes before the target, which is a linear factor.
void OscProcInterface::FadeTo(const std::string&, const std::string&, float, float, bool) {}
void OscProcInterface::NextSong(const std::string&, const std::string&) {}
void OscProcInterface::PrevSong(const std::string&, const std::string&) {}
void OscProcInterface::PrevMarker(const std::string&, const std::string&) {}
void OscProcInterface::NextMarker(const std::string&, const std::string&) {}
void OscProcInterface::PrevBar(const std::string&, const std::string&) {}
void OscProcInterface::NextBar(const std::string&, const std::string&) {}
void OscProcInterface::PlayheadForward(const std::string&, const std::string&, int) {}
void OscProcInterface::PlayheadBack(const std::string&, const std::string&, int) {}
// Sets a linear volume for no particular show or song, while StepVolume takes a step in decibels.
void OscProcInterface::SetVolume(float) {}
void OscProcInterface::StepVolume(const std::string&, const std::string&, float) {}
void OscProcInterface::Advance(const std::string&, const std::string&) {}
void OscProcInterface::PauseToggle(const std::string&, const std::string&) {}
void OscProcInterface::AdvanceEvent(const std::string&, const std::string&, const std::string&) {}

// The context is printed first although it is the second argument. std::endl flushes the report at
// once.
void OscProcInterface::Error(const std::string& detail, const std::string& context)
{
    // Each report is followed by an empty line.
    std::cerr << context << ": " << detail << std::endl << "\n";
}

void OscProcInterface::PlaySfx(const std::string&, const std::string&) {}
void OscProcInterface::StopSfx(const std::string&, const std::string&) {}
void OscProcInterface::StopAllSfx(const std::string&) {}
void OscProcInterface::MessageReceived(const OscMessage&) {}
// Unlike FadeTo, this takes the target first, and its time is in milliseconds.
void OscProcInterface::FadeSfxTo(const std::string&, const std::string&, double, float) {}

// Virtual, because OscServer destroys its implementation through a pointer to this class.
OscProcInterface::~OscProcInterface() = default;

} // namespace kivo::osc
