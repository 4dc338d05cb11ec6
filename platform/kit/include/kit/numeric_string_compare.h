#pragma once

#include <string>

namespace kit {

// Orders song numbers as people read them: runs of digits compare by their
// value, everything else by character ("2" < "10" < "10A" < "11").
// Texts that read as equal numbers but differ ("02" and "2") fall back to a
// plain comparison, so the order stays strict and usable as a map key.
struct NumericStringCompare {
    bool operator()(const std::string& a, const std::string& b) const;

    // Negative, zero or positive, like strcmp.
    static int Compare(const std::string& a, const std::string& b);
};

} // namespace kit
