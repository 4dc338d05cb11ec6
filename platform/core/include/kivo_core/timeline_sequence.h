/*
 * Gives a vector of timeline records its binary form and two text forms. The record type supplies
 * the event code and writes its own bytes and text; this class adds the header, the indentation
 * and the line ends. The overloads for the two stream types share the private templates and differ
 * in the line end they pass.
 */
#pragma once

#include "kivo_core/event_codes.h"
#include "kivo_core/sequence_template.h"

#include <ios>

namespace TL {

// A sequence of timeline records (bars and beats, keys, tempos, meters).
// T gives evt_code, WriteString(ostream&) and WriteBinary(ostream&).
//
// Binary form: the event code (1 byte), the record count (uint32 LE), then
// each record's bytes.
template <class T>
class TimelineSequence : public cmn::SequenceTemplate<T> {
public:
    TimelineSequence() = default;
    explicit TimelineSequence(std::vector<T> records) : cmn::SequenceTemplate<T>(std::move(records)) {}

    std::uint8_t EventCode() const override { return T::evt_code; }

    void WriteBinary(std::ostream& stream) const override
    {
        stream.put(static_cast<char>(EventCode()));
        // The count goes out lowest byte first whatever the machine's byte order: 300 records
        // (0x12c) give the bytes 2c 01 00 00.
        const auto count = static_cast<std::uint32_t>(this->records_.size());
        for (int shift = 0; shift < 32; shift += 8)
            stream.put(static_cast<char>((count >> shift) & 0xffu));
        for (const T& record : this->records_)
            record.WriteBinary(stream);
    }

    std::size_t Size() const override { return this->records_.size(); }

    void Print(kit::CoutBuffer& stream) const override { PrintTo(stream); }
    void Print(std::ostream& stream) const override { PrintTo(stream); }

    void Dump(kit::CoutBuffer& stream, int indent) const override
    {
        DumpTo(stream, indent, [](std::ostream& s) { s << kit::endl; });
    }
    void Dump(std::ostream& stream, int indent) const override
    {
        DumpTo(stream, indent, [](std::ostream& s) { s << std::endl; });
    }

private:
    void PrintTo(std::ostream& stream) const
    {
        // Base and prefix are set back after the code, because stream flags persist: otherwise the
        // count, and numbers the caller prints later, would come out in hex.
        stream << codes::EditName(EventCode()) << "Sequence(" << "code=" << std::hex << std::showbase
               << static_cast<int>(EventCode()) << std::dec << std::noshowbase << ", "
               << "event count = " << this->records_.size() << ")";
    }

    template <class LineEnd>
    void DumpTo(std::ostream& stream, int indent, LineEnd lineEnd) const
    {
        for (int i = 0; i < indent; ++i)
            stream << '\t';
        PrintTo(stream);
        lineEnd(stream);
        for (const T& record : this->records_) {
            // Records stand one tab deeper than the heading line.
            for (int i = 0; i < indent + 1; ++i)
                stream << '\t';
            record.WriteString(stream);
            lineEnd(stream);
        }
    }
};

} // namespace TL
