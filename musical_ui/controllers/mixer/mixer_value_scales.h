#pragma once

#include <cstdint>

namespace kivo::qt {

// Conversions between the player's 0-127 mixer values and what the mixer
// view shows. A volume position s stands for 25·ln(s) dB; d dB is the raw
// value 127·exp(0.0575·d). Every value sent to the player is clamped to
// 0-127 (a NaN gives 0) before it becomes 8 bits.

// Raw 0..127 to -1 (left) .. +1 (right).
float PanFromRaw(std::uint8_t raw);
std::uint8_t RawFromPan(double pan);

// Raw 0..127 to the volume slider's position (0 for raw 0).
float VolumePositionFromRaw(std::uint8_t raw);
// The linear gain a volume position stands for (0 for positions at or below 0).
double LinearFromVolumePosition(float position);
std::uint8_t RawFromLinearVolume(double linear);

std::uint8_t RawClickVolumeFromDb(double decibels);
double DbFromLinear(double linear);
double LinearFromDb(double decibels);
double VolumePositionFromDb(double decibels);

// Tempo scale in percent (+10 is 1.1).
double TempoScaleFactor(double percent);
// Semitones, truncated toward zero.
int TranspositionSemitones(double value);

} // namespace kivo::qt
