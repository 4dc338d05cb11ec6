#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace TL {

// One bar line or beat of a song, 16 bytes: the tick at offset 0, the bar's
// label (up to 8 characters, zero-padded) at 4 and the beat number within the
// bar at 12 (1 on the bar line).
struct BarsBeats {
    static constexpr std::uint8_t evt_code = 0x10;
    static constexpr std::size_t kLabelSize = 8;

    std::uint32_t tick = 0;
    char label[kLabelSize] = {};
    std::uint32_t beat = 0;

    BarsBeats() = default;
    // A label longer than 8 characters is cut.
    BarsBeats(std::uint32_t tick, const std::string& barLabel, std::uint32_t beat);

    std::uint32_t GetTick() const { return tick; }
    std::uint32_t GetBeat() const { return beat; }
    bool IsBarLine() const { return beat == 1; }

    // The bar's label text ("12", "12A", ...), opaque to callers.
    std::string bar_number() const;
    void SetBarNumber(const std::string& barLabel);

    // One-line description, for dumps.
    void WriteString(std::ostream& stream) const;
    // The 16 bytes, little-endian numbers.
    void WriteBinary(std::ostream& stream) const;

    bool operator==(const BarsBeats& other) const;
    bool operator!=(const BarsBeats& other) const { return !(*this == other); }
};

static_assert(sizeof(BarsBeats) == 16, "BarsBeats is read as a 16-byte record");
static_assert(offsetof(BarsBeats, tick) == 0, "tick at byte 0");
static_assert(offsetof(BarsBeats, label) == 4, "label at bytes 4-11");
static_assert(offsetof(BarsBeats, beat) == 12, "beat at byte 12");

} // namespace TL
