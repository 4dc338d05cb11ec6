#pragma once

#include <QMetaType>

#include <string>

namespace cmn {
class KivoEvent;
}

// A row of the marker list. The location is the bar and beat label of the
// tick; an item made only to find a marker leaves it empty.
struct MarkerInfoItem
{
    std::string name;
    std::string location;
    int tick = 0;

    bool operator==(const MarkerInfoItem& other) const
    {
        return name == other.name && location == other.location && tick == other.tick;
    }
    bool operator!=(const MarkerInfoItem& other) const { return !(*this == other); }
};

// The item that finds a marker's row: its text and tick, no location.
MarkerInfoItem MakeMarkerInfoItem(const cmn::KivoEvent& marker);

Q_DECLARE_METATYPE(MarkerInfoItem)
