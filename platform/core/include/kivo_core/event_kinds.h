#pragma once

#include "kivo_core/kivo_event.h"

#include <memory>

// The kinds of change-log event. They add no fields to cmn::KivoEvent.
namespace CL {

// Holds playback at a point until the flow-control exit ('N').
class Caesura : public cmn::KivoEvent {
public:
    Caesura() : Caesura(0, 0, 0) {}
    Caesura(std::uint32_t tick, std::uint32_t id, int value);
};

// Click resolution over a range: how many clicks the click track gives ('L').
// The count is int_value(); value() holds the same count as decimal text.
class Click : public cmn::KivoEvent {
public:
    Click() : Click(0, 0, 0, 1) {}
    Click(std::uint32_t start, std::uint32_t end, std::uint32_t id, int count);
};

// Loops a range count times, 0 until the flow-control exit ('@').
class Vamp : public cmn::KivoEvent {
public:
    Vamp() : Vamp(0, 0, 0, 0) {}
    Vamp(std::uint32_t start, std::uint32_t end, std::uint32_t id, int count);
};

// Plays a range count times ('A').
class Repeat : public cmn::KivoEvent {
public:
    Repeat() : Repeat(0, 0, 0, 2) {}
    Repeat(std::uint32_t start, std::uint32_t end, std::uint32_t id, int count);
};

// Jumps over a range ('B').
class Cut : public cmn::KivoEvent {
public:
    Cut() : Cut(0, 0, 0, 0) {}
    Cut(std::uint32_t start, std::uint32_t end, std::uint32_t id, int value);
};

// The skip: holds at the end of a range until the flow-control exit ('M').
class Fermata : public cmn::KivoEvent {
public:
    Fermata() : Fermata(0, 0, 0, 0) {}
    Fermata(std::uint32_t start, std::uint32_t end, std::uint32_t id, int value);
};

// Transposes a range by half steps ('C').
class Transpose : public cmn::KivoEvent {
public:
    Transpose() : Transpose(0, 0, 0, 0) {}
    Transpose(std::uint32_t start, std::uint32_t end, std::uint32_t id, int halfSteps);
};

// Scales the tempo of a range by a factor, 1.0 unchanged ('D'); the factor
// is kept in single precision in float_value().
class TempoScale : public cmn::KivoEvent {
public:
    TempoScale() : TempoScale(0, 0, 0, 1.0) {}
    TempoScale(std::uint32_t start, std::uint32_t end, std::uint32_t id, double factor);
};

// A named reference point; the text is value() ('E').
class Marker : public cmn::KivoEvent {
public:
    Marker() : Marker(0, std::string(), 0) {}
    Marker(std::uint32_t tick, const std::string& text, std::uint32_t id);
};

// An OSC cue sent when playback reaches its tick ('S').
class Osc : public cmn::KivoEvent {
public:
    Osc() : Osc(0, 0, OscProperties()) {}
    Osc(std::uint32_t tick, std::uint32_t id, const OscProperties& properties);
};

// A sound effect started at a point ('Q').
class Sfx : public cmn::KivoEvent {
public:
    Sfx() : Sfx(0, 0, SfxProperties()) {}
    Sfx(std::uint32_t tick, std::uint32_t id, const SfxProperties& properties);
};

// An ambient sound effect over a range ('R').
class AmbientSfx : public cmn::KivoEvent {
public:
    AmbientSfx() : AmbientSfx(0, 0, 0, SfxProperties()) {}
    AmbientSfx(std::uint32_t start, std::uint32_t end, std::uint32_t id, const SfxProperties& properties);
};

// A copy of the event as the kind its code names (a plain cmn::KivoEvent for
// an unknown code), with every field.
std::unique_ptr<cmn::KivoEvent> CopyKivoEvent(const cmn::KivoEvent& event);

} // namespace CL

