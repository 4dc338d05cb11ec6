/*
 * Makes names fit for OSC addresses and converts decibels to a linear factor.
 */
#include "osc_names.h"

#include <cmath>
#include <cstring>

namespace kivo::osc {

std::string MakeOscSafeName(const std::string& name)
{
    static const char kReserved[] = " #*,/?[]{}";
    std::string safe;
    safe.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // strchr also finds the terminator of kReserved, so a zero byte is excluded first and
        // stays as it is.
        if (byte >= 0x80 || (byte != 0 && std::strchr(kReserved, c)))
            safe.push_back('_');
        else if (byte >= 'A' && byte <= 'Z')
            safe.push_back(static_cast<char>(byte - 'A' + 'a'));
        else
            safe.push_back(c);
    }
    return safe;
}

double DbToLinear(int db)
{
    // 0 dB gives 1 and -20 dB gives 0.1.
    return std::pow(10.0, db / 20.0);
}

} // namespace kivo::osc
