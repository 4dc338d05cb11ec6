#pragma once

#include "kivo_player_core/wav_file.h"

namespace kivo::demo {

// The demo show's sound effects, synthesized from a fixed seed so that every
// run writes the same files. Mono, at the output's usual rate, so the player
// plays them as they are.
namespace effect_sounds {

constexpr unsigned rate = 48000;
constexpr double thunderSeconds = 3.0;
constexpr double rainSeconds = 2.0;

// A low rumble: a quick swell, then a long decay down to silence.
kivo::player::AudioClip Thunder();
// Filtered noise whose last sample runs on into its first, to be looped.
kivo::player::AudioClip Rain();

} // namespace effect_sounds
} // namespace kivo::demo
