/*
 * Gives a string argument's text form, the stored value unchanged.
 */
#include "osc_string.h"

namespace kivo::osc {

std::string OscString::ToString() const
{
    return value;
}

} // namespace kivo::osc
