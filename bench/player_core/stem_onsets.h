#pragma once

namespace bench {

// Where a stretched stem's onsets land against the click (the time the
// tempo scale puts them at), per tempo and transposition, for struck, noise
// and held material, from a fresh start and from a start primed mid-stem as
// a seek or a switch makes; then a drum stem's rise time and pre-echo against
// the original at 0.8/+2; then the same figures and the CPU for the stretcher
// options worth comparing.
// tables: each option's table too.
void BenchStemOnsets(bool options, bool tables);

} // namespace bench
