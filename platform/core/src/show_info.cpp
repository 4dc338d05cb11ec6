/*
 * Compares shows field by field, so a changed credential alone makes them differ.
 */
#include "kivo_core/show_info.h"

namespace kivo {

bool ShowInfo::operator==(const ShowInfo& other) const
{
    return id == other.id && showName == other.showName && customerName == other.customerName &&
           credential == other.credential && folder == other.folder;
}

} // namespace kivo
