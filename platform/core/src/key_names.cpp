/*
 * Names a key from its signature, with flats as negative counts and sharps as positive ones.
 */
#include "kivo_core/key_names.h"

namespace Keys {

std::string keyNameFromSig(int sharpsFlats, int mode)
{
    static const char* const kMajor[] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                         "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
    static const char* const kMinor[] = {"Abm", "Ebm", "Bbm", "Fm",  "Cm",  "Gm",  "Dm", "Am",
                                         "Em",  "Bm",  "F#m", "C#m", "G#m", "D#m", "A#m"};
    if (sharpsFlats < -7 || sharpsFlats > 7)
        return std::string();
    // Shifts -7..7 to 0..14: three flats give index 4, "Eb" for mode 0 and "Cm" for any other
    // mode.
    const int index = sharpsFlats + 7;
    return mode == 0 ? kMajor[index] : kMinor[index];
}

} // namespace Keys
