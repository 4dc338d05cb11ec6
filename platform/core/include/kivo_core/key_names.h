#pragma once

#include <string>

namespace Keys {

// The name of a key signature: sharps (positive) or flats (negative), -7 to
// 7, and the mode (0 major, nonzero minor): (0, 0) "C", (-3, 0) "Eb",
// (3, 1) "F#m". Out of range gives an empty text.
std::string keyNameFromSig(int sharpsFlats, int mode);

} // namespace Keys
