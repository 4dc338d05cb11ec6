/*
 * Builds a marker row from an event's value and tick.
 */
#include "marker_info_item.h"

#include "kivo_core/kivo_event.h"

MarkerInfoItem MakeMarkerInfoItem(const cmn::KivoEvent& marker)
{
    return MarkerInfoItem{marker.value(), std::string(), static_cast<int>(marker.abs_time())};
}
