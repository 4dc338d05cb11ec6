/*
 * Lets callers size, serialize and print a sequence through one stateless abstract base, without
 * knowing its record type.
 */
#pragma once

#include "kit/cout_buffer.h"

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace cmn {

// Interface of every record sequence of a song's timeline.
class KIVOSequence {
public:
    virtual std::uint8_t EventCode() const = 0;
    virtual void WriteBinary(std::ostream& stream) const = 0;
    virtual std::size_t Size() const = 0;
    // Overriding just one Print overload leaves the class abstract and hides the other; the same
    // holds for Dump.
    virtual void Print(kit::CoutBuffer& stream) const = 0;
    virtual void Print(std::ostream& stream) const = 0;
    virtual void Dump(kit::CoutBuffer& stream, int indent) const = 0;
    virtual void Dump(std::ostream& stream, int indent) const = 0;
    // Virtual, so deleting through a base pointer runs the derived destructor.
    virtual ~KIVOSequence() = default;
};

} // namespace cmn
