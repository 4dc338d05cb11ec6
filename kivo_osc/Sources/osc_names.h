#pragma once

#include <string>

namespace kivo::osc {

// The form of a name that an address may carry: lower-case ASCII, with '_'
// for every non-ASCII byte and for the characters OSC reserves in
// addresses. The result has as many bytes as the name.
std::string MakeOscSafeName(const std::string& name);

// 10^(dB / 20).
double DbToLinear(int db);

} // namespace kivo::osc
