/*
 * Walks both texts in step, comparing whole digit runs by value and other characters one by one.
 * The first difference decides; if one text runs out first, it sorts lower, and a full tie goes to
 * a plain comparison. The call operator only turns that result into a less-than.
 */
#include "kit/numeric_string_compare.h"

#include <cctype>

namespace kit {

namespace {

bool IsDigit(char c)
{
    // The cast matters: std::isdigit is undefined for negative char values other than EOF.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Compares two digit runs by value without converting (runs may be long).
int CompareDigitRuns(const std::string& a, size_t aBegin, size_t aEnd, const std::string& b, size_t bBegin,
                     size_t bEnd)
{
    while (aBegin < aEnd && a[aBegin] == '0')
        ++aBegin;
    while (bBegin < bEnd && b[bBegin] == '0')
        ++bBegin;
    const size_t aLength = aEnd - aBegin;
    const size_t bLength = bEnd - bBegin;
    // With leading zeros gone, the longer run is the larger number: "010" against "9" leaves
    // lengths 2 and 1, giving 1. A run of only zeros becomes empty, so "0" equals "00".
    if (aLength != bLength)
        return aLength < bLength ? -1 : 1;
    for (; aBegin < aEnd; ++aBegin, ++bBegin) {
        if (a[aBegin] != b[bBegin])
            return a[aBegin] < b[bBegin] ? -1 : 1;
    }
    return 0;
}

} // namespace

int NumericStringCompare::Compare(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t iEnd = i;
            size_t jEnd = j;
            while (iEnd < a.size() && IsDigit(a[iEnd]))
                ++iEnd;
            while (jEnd < b.size() && IsDigit(b[jEnd]))
                ++jEnd;
            const int byValue = CompareDigitRuns(a, i, iEnd, b, j, jEnd);
            if (byValue != 0)
                return byValue;
            i = iEnd;
            j = jEnd;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    // Equal by reading ("02" and "2"): keep distinct texts distinct.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool NumericStringCompare::operator()(const std::string& a, const std::string& b) const
{
    return Compare(a, b) < 0;
}

} // namespace kit
