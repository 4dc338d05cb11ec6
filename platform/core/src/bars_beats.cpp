/*
 * Converts one bar-and-beat record to and from its text and bytes. The bar label lives in a fixed
 * array that is zero-padded but has no terminator when full, and the methods here all keep to that
 * form.
 */
#include "kivo_core/bars_beats.h"

#include "binary_writer.h"

#include <cstring>

namespace TL {

BarsBeats::BarsBeats(std::uint32_t tickIndex, const std::string& barLabel, std::uint32_t beatNumber)
    : tick(tickIndex), beat(beatNumber)
{
    SetBarNumber(barLabel);
}

std::string BarsBeats::bar_number() const
{
    size_t length = 0;
    while (length < kLabelSize && label[length] != '\0')
        ++length;
    return std::string(label, length);
}

void BarsBeats::SetBarNumber(const std::string& barLabel)
{
    // Clearing first leaves no rest of a longer old label, which operator== would see, as it
    // compares the whole array. Longer labels are cut to kLabelSize bytes.
    std::memset(label, 0, kLabelSize);
    std::memcpy(label, barLabel.data(), barLabel.size() < kLabelSize ? barLabel.size() : kLabelSize);
}

void BarsBeats::WriteString(std::ostream& stream) const
{
    stream << "BarsBeats(tick=" << tick << ", bar=" << bar_number() << ", beat=" << beat << ")";
}

void BarsBeats::WriteBinary(std::ostream& stream) const
{
    kivo::core_detail::PutLittleEndian(stream, tick, 4);
    stream.write(label, kLabelSize);
    kivo::core_detail::PutLittleEndian(stream, beat, 4);
}

bool BarsBeats::operator==(const BarsBeats& other) const
{
    return tick == other.tick && beat == other.beat && std::memcmp(label, other.label, kLabelSize) == 0;
}

} // namespace TL
