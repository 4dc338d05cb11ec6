#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

// The key, tempo and meter records of a song's timeline. Each carries its
// tick as an unsigned 32-bit number in its first four bytes.
namespace TL {

// Key signature: sharps (positive) or flats (negative) at bytes 6-7 and the
// mode (0 major, 1 minor) at bytes 4-5; Keys::keyNameFromSig(sharpsFlats, mode)
// names it.
struct KeySignature {
    static constexpr std::uint8_t evt_code = 0x11;

    std::uint32_t tick = 0;
    std::int16_t mode = 0;
    std::int16_t sharpsFlats = 0;

    KeySignature() = default;
    KeySignature(std::uint32_t tick, int sharpsFlats, int mode);

    std::uint32_t GetTick() const { return tick; }
    bool IsMinor() const { return mode != 0; }
    void WriteString(std::ostream& stream) const;
    void WriteBinary(std::ostream& stream) const;
    bool operator==(const KeySignature& other) const;
    bool operator!=(const KeySignature& other) const { return !(*this == other); }
};

// Tempo: microseconds per quarter note from its tick on.
struct Tempo {
    static constexpr std::uint8_t evt_code = 0x12;

    std::uint32_t tick = 0;
    std::uint32_t microsecondsPerQuarter = 500000;

    Tempo() = default;
    Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter);
    static Tempo FromBpm(std::uint32_t tick, double quarterNotesPerMinute);

    std::uint32_t GetTick() const { return tick; }
    // Beats per minute for a beat of clocksPerBeat MIDI clocks (24 = a quarter
    // note, 12 = an eighth, 36 = a dotted quarter).
    double bpm(int clocksPerBeat = 24) const;
    void WriteString(std::ostream& stream) const;
    void WriteBinary(std::ostream& stream) const;
    bool operator==(const Tempo& other) const;
    bool operator!=(const Tempo& other) const { return !(*this == other); }
};

// Meter: numerator at byte 4, denominator (as written: 4 for quarters) at
// byte 5, MIDI clocks per click at 6 and 32nds per quarter at 7.
struct Meter {
    static constexpr std::uint8_t evt_code = 0x13;

    std::uint32_t tick = 0;
    std::uint8_t numerator = 4;
    std::uint8_t denominator = 4;
    std::uint8_t clocksPerClick = 24;
    std::uint8_t thirtySecondsPerQuarter = 8;

    Meter() = default;
    Meter(std::uint32_t tick, int numerator, int denominator);

    std::uint32_t GetTick() const { return tick; }
    // Ticks of one bar at 480 ticks per quarter note.
    std::uint32_t TicksPerBar() const;
    void WriteString(std::ostream& stream) const;
    void WriteBinary(std::ostream& stream) const;
    bool operator==(const Meter& other) const;
    bool operator!=(const Meter& other) const { return !(*this == other); }
};

static_assert(sizeof(KeySignature) == 8 && offsetof(KeySignature, mode) == 4 &&
                  offsetof(KeySignature, sharpsFlats) == 6,
              "key record layout");
static_assert(sizeof(Tempo) == 8 && offsetof(Tempo, microsecondsPerQuarter) == 4, "tempo record layout");
static_assert(sizeof(Meter) == 8 && offsetof(Meter, numerator) == 4 && offsetof(Meter, denominator) == 5,
              "meter record layout");

// Player ticks per quarter note.
constexpr std::uint32_t kTicksPerQuarter = 480;

} // namespace TL
