#include "marker_info_item.h"

#include "kivo_core/kivo_event.h"

namespace {

// Known by name from the start, for queued and string-based connections.
const int markerInfoItemType = qRegisterMetaType<MarkerInfoItem>("MarkerInfoItem");

} // namespace

MarkerInfoItem MakeMarkerInfoItem(const cmn::KivoEvent& marker)
{
    return MarkerInfoItem{marker.value(), std::string(), static_cast<int>(marker.abs_time())};
}
