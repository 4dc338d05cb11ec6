/*
 * Keeps marker rows sorted by tick and a parallel list of their ticks. ReplaceItems is where both
 * are set, so row i and tick i belong together and the passed marker can be found by binary
 * search.
 */
#include "marker_list_model.h"

#include <algorithm>

namespace kivo::qt {

MarkerListModel::MarkerListModel(QObject* parent)
    : SideListModel<MarkerInfoItem>(parent)
{
}

QVariant MarkerListModel::RowData(const MarkerInfoItem& item, int role) const
{
    switch (role) {
    case NameRole:
        return QString::fromStdString(item.name);
    case LocationRole:
        return QString::fromStdString(item.location);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> MarkerListModel::roleNames() const
{
    return {{NameRole, "name"}, {LocationRole, "location"}};
}

void MarkerListModel::ReplaceItems(std::vector<MarkerInfoItem> items)
{
    // Compared as int, a tick of 3000000000 would be negative and sort to the front.
    std::stable_sort(items.begin(), items.end(), [](const MarkerInfoItem& a, const MarkerInfoItem& b) {
        // Ticks are unsigned player ticks carried in an int.
        return static_cast<std::uint32_t>(a.tick) < static_cast<std::uint32_t>(b.tick);
    });
    SideListModel<MarkerInfoItem>::ReplaceItems(std::move(items));
    // Rebuilt from the stored rows, since the argument has been moved away by now.
    ticks_.clear();
    ticks_.reserve(Items().size());
    for (const MarkerInfoItem& item : Items())
        ticks_.push_back(static_cast<std::uint32_t>(item.tick));
}

bool MarkerListModel::SameRow(const MarkerInfoItem& row, const MarkerInfoItem& item) const
{
    return row.name == item.name && row.tick == item.tick;
}

int MarkerListModel::PassedIndexForTick(std::uint32_t tick) const
{
    // Finds the first tick greater than the given one and steps back. With ticks 0, 480, 480, 960,
    // tick 480 gives 3 - 1 = 2, the later of the equal rows; a tick before the first marker, or an
    // empty list, gives -1.
    const auto after = std::upper_bound(ticks_.begin(), ticks_.end(), tick);
    return static_cast<int>(after - ticks_.begin()) - 1;
}

} // namespace kivo::qt
