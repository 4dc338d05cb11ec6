/*
 * Holds the key, tempo and meter changes of a timeline and writes each as text or as binary. A
 * binary record is 8 bytes, a 4-byte little-endian tick followed by 4 bytes of content, and
 * carries no type tag, so a reader must know which kind it reads.
 */
#include "kivo_core/timeline_records.h"

#include "binary_writer.h"

#include <cmath>

namespace TL {

using kivo::core_detail::PutLittleEndian;

KeySignature::KeySignature(std::uint32_t tickIndex, int sharpsOrFlats, int keyMode)
    : tick(tickIndex), mode(static_cast<std::int16_t>(keyMode)), sharpsFlats(static_cast<std::int16_t>(sharpsOrFlats))
{
}

void KeySignature::WriteString(std::ostream& stream) const
{
    stream << "Key(tick=" << tick << ", sharpsFlats=" << sharpsFlats << ", mode=" << mode << ")";
}

// Mode goes before sharpsFlats here, the reverse of WriteString.
void KeySignature::WriteBinary(std::ostream& stream) const
{
    PutLittleEndian(stream, tick, 4);
    PutLittleEndian(stream, static_cast<std::uint16_t>(mode), 2);
    // The cast keeps the two's complement bits: -3 becomes 0xFFFD and is written as FD FF.
    PutLittleEndian(stream, static_cast<std::uint16_t>(sharpsFlats), 2);
}

bool KeySignature::operator==(const KeySignature& other) const
{
    return tick == other.tick && mode == other.mode && sharpsFlats == other.sharpsFlats;
}

Tempo::Tempo(std::uint32_t tickIndex, std::uint32_t microseconds) : tick(tickIndex), microsecondsPerQuarter(microseconds)
{
}

Tempo Tempo::FromBpm(std::uint32_t tickIndex, double quarterNotesPerMinute)
{
    // Written as a negation so that NaN is caught along with zero and negatives; the fallback of
    // 500000 microseconds is 120 quarter notes per minute.
    if (!(quarterNotesPerMinute > 0.0))
        return Tempo(tickIndex, 500000);
    // 90 per minute gives 666666.67, rounded to 666667.
    return Tempo(tickIndex, static_cast<std::uint32_t>(std::lround(60000000.0 / quarterNotesPerMinute)));
}

double Tempo::bpm(int clocksPerBeat) const
{
    if (microsecondsPerQuarter == 0 || clocksPerBeat <= 0)
        return 0.0;
    // A quarter note is 24 MIDI clocks. At 500000 microseconds, 24 clocks per beat give 120, and
    // 36, a dotted quarter, give 80.
    return 60000000.0 / microsecondsPerQuarter * (24.0 / clocksPerBeat);
}

void Tempo::WriteString(std::ostream& stream) const
{
    stream << "Tempo(tick=" << tick << ", usPerQuarter=" << microsecondsPerQuarter << ")";
}

void Tempo::WriteBinary(std::ostream& stream) const
{
    PutLittleEndian(stream, tick, 4);
    PutLittleEndian(stream, microsecondsPerQuarter, 4);
}

bool Tempo::operator==(const Tempo& other) const
{
    return tick == other.tick && microsecondsPerQuarter == other.microsecondsPerQuarter;
}

Meter::Meter(std::uint32_t tickIndex, int top, int bottom)
    : tick(tickIndex), numerator(static_cast<std::uint8_t>(top)), denominator(static_cast<std::uint8_t>(bottom))
{
}

std::uint32_t Meter::TicksPerBar() const
{
    if (denominator == 0)
        return 0;
    // Multiplies before dividing, since 4 / 8 alone would be 0 in integers; 6/8 gives three
    // quarter notes of ticks.
    return static_cast<std::uint32_t>(numerator) * kTicksPerQuarter * 4u / denominator;
}

void Meter::WriteString(std::ostream& stream) const
{
    // Cast to int because a stream prints 8-bit integers as characters.
    stream << "Meter(tick=" << tick << ", " << static_cast<int>(numerator) << "/" << static_cast<int>(denominator)
           << ")";
}

void Meter::WriteBinary(std::ostream& stream) const
{
    PutLittleEndian(stream, tick, 4);
    stream.put(static_cast<char>(numerator));
    stream.put(static_cast<char>(denominator));
    stream.put(static_cast<char>(clocksPerClick));
    stream.put(static_cast<char>(thirtySecondsPerQuarter));
}

bool Meter::operator==(const Meter& other) const
{
    return tick == other.tick && numerator == other.numerator && denominator == other.denominator &&
           clocksPerClick == other.clocksPerClick && thirtySecondsPerQuarter == other.thirtySecondsPerQuarter;
}

} // namespace TL
