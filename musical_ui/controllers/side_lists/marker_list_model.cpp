#include "marker_list_model.h"

#include "list_row_changes.h"

#include <algorithm>

namespace kivo::qt {

MarkerListModel::MarkerListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int MarkerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant MarkerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const MarkerInfoItem& item = items_[static_cast<std::size_t>(index.row())];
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
    std::stable_sort(items.begin(), items.end(), [](const MarkerInfoItem& a, const MarkerInfoItem& b) {
        // Ticks are unsigned player ticks carried in an int.
        return static_cast<std::uint32_t>(a.tick) < static_cast<std::uint32_t>(b.tick);
    });
    ListRowUpdater::Apply(*this, items_, std::move(items));
    ticks_.clear();
    ticks_.reserve(items_.size());
    for (const MarkerInfoItem& item : items_)
        ticks_.push_back(static_cast<std::uint32_t>(item.tick));
}

MarkerInfoItem MarkerListModel::ItemAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return MarkerInfoItem();
    return items_[static_cast<std::size_t>(row)];
}

int MarkerListModel::FindRow(const MarkerInfoItem& item) const
{
    const auto found = std::find_if(items_.begin(), items_.end(), [&item](const MarkerInfoItem& row) {
        return row.name == item.name && row.tick == item.tick;
    });
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

int MarkerListModel::PassedIndexForTick(std::uint32_t tick) const
{
    const auto after = std::upper_bound(ticks_.begin(), ticks_.end(), tick);
    return static_cast<int>(after - ticks_.begin()) - 1;
}

} // namespace kivo::qt
