/*
 * Builds the concrete event kinds and copies events without losing their kind. Each constructor
 * gives KivoEvent the code of its kind and stores its payload through the base setters.
 * CopyKivoEvent relies on this: it picks the class from the code and copies the base part alone.
 * Kinds that sit on one tick pass it as both start and end.
 */
#include "kivo_core/event_kinds.h"

namespace CL {

Caesura::Caesura(std::uint32_t tick, std::uint32_t id, int value) : KivoEvent(codes::kCaesura, tick, tick, id)
{
    SetIntValue(value);
}

// The count is stored twice, as a number and as text: 4 gives 4 and "4". KivoEvent's equality
// compares both, so change them together.
Click::Click(std::uint32_t start, std::uint32_t end, std::uint32_t id, int count)
    : KivoEvent(codes::kClick, start, end, id)
{
    SetIntValue(count);
    SetValue(std::to_string(count));
}

Vamp::Vamp(std::uint32_t start, std::uint32_t end, std::uint32_t id, int count)
    : KivoEvent(codes::kVamp, start, end, id)
{
    SetIntValue(count);
}

Repeat::Repeat(std::uint32_t start, std::uint32_t end, std::uint32_t id, int count)
    : KivoEvent(codes::kRepeat, start, end, id)
{
    SetIntValue(count);
}

Cut::Cut(std::uint32_t start, std::uint32_t end, std::uint32_t id, int value) : KivoEvent(codes::kCut, start, end, id)
{
    SetIntValue(value);
}

Fermata::Fermata(std::uint32_t start, std::uint32_t end, std::uint32_t id, int value)
    : KivoEvent(codes::kSkip, start, end, id)
{
    SetIntValue(value);
}

Transpose::Transpose(std::uint32_t start, std::uint32_t end, std::uint32_t id, int halfSteps)
    : KivoEvent(codes::kTranspose, start, end, id)
{
    SetIntValue(halfSteps);
}

// The factor is narrowed to float, so a value such as 1.1 does not read back as the same double.
TempoScale::TempoScale(std::uint32_t start, std::uint32_t end, std::uint32_t id, double factor)
    : KivoEvent(codes::kTempoScale, start, end, id)
{
    SetFloatValue(static_cast<float>(factor));
}

Marker::Marker(std::uint32_t tick, const std::string& text, std::uint32_t id) : KivoEvent(codes::kMarker, tick, tick, id)
{
    SetValue(text);
}

Osc::Osc(std::uint32_t tick, std::uint32_t id, const OscProperties& properties)
    : KivoEvent(codes::kOsc, tick, tick, id)
{
    SetOscProperties(properties);
}

Sfx::Sfx(std::uint32_t tick, std::uint32_t id, const SfxProperties& properties) : KivoEvent(codes::kSfx, tick, tick, id)
{
    SetSfxProperties(properties);
}

AmbientSfx::AmbientSfx(std::uint32_t start, std::uint32_t end, std::uint32_t id, const SfxProperties& properties)
    : KivoEvent(codes::kAmbientSfx, start, end, id)
{
    SetSfxProperties(properties);
}

namespace {

// Assigning through the base reference fills in the KivoEvent part and leaves the object a Kind.
// Kind needs a default constructor, and a field declared in Kind itself would keep its default
// value.
template <class Kind>
std::unique_ptr<cmn::KivoEvent> CopyAs(const cmn::KivoEvent& event)
{
    auto copy = std::make_unique<Kind>();
    static_cast<cmn::KivoEvent&>(*copy) = event;
    return copy;
}

} // namespace

// The code decides the class, not the dynamic type, so a plain KivoEvent with kVamp comes back as
// a Vamp. A new kind needs a case here, or its copies come back as plain KivoEvent objects.
std::unique_ptr<cmn::KivoEvent> CopyKivoEvent(const cmn::KivoEvent& event)
{
    switch (event.code()) {
    case codes::kCaesura: return CopyAs<Caesura>(event);
    case codes::kClick: return CopyAs<Click>(event);
    case codes::kVamp: return CopyAs<Vamp>(event);
    case codes::kRepeat: return CopyAs<Repeat>(event);
    case codes::kCut: return CopyAs<Cut>(event);
    case codes::kSkip: return CopyAs<Fermata>(event);
    case codes::kTranspose: return CopyAs<Transpose>(event);
    case codes::kTempoScale: return CopyAs<TempoScale>(event);
    case codes::kMarker: return CopyAs<Marker>(event);
    case codes::kOsc: return CopyAs<Osc>(event);
    case codes::kSfx: return CopyAs<Sfx>(event);
    case codes::kAmbientSfx: return CopyAs<AmbientSfx>(event);
    default: return std::make_unique<cmn::KivoEvent>(event);
    }
}

} // namespace CL
