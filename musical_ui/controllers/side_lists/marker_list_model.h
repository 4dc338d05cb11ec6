#pragma once

#include "marker_info_item.h"

#include <QAbstractListModel>

#include <cstdint>
#include <vector>

namespace kivo::qt {

// The rows of the marker list: name and bar-and-beat location, sorted by
// tick, with the sorted ticks kept beside them for the passed-marker search.
class MarkerListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles
    {
        NameRole = Qt::UserRole + 1,
        LocationRole,
    };

    explicit MarkerListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows, sorted by tick; markers on the same tick keep the
    // order they came in. Only the rows that differ are announced, so the
    // view keeps its delegates.
    void ReplaceItems(std::vector<MarkerInfoItem> items);
    const std::vector<MarkerInfoItem>& Items() const { return items_; }
    // The item of a row; an empty item outside the list.
    MarkerInfoItem ItemAt(int row) const;
    // The first row with the item's name and tick (the location is not
    // compared), or -1.
    int FindRow(const MarkerInfoItem& item) const;
    // The last row at or before the tick, or -1.
    int PassedIndexForTick(std::uint32_t tick) const;

private:
    friend class ListRowUpdater;

    std::vector<MarkerInfoItem> items_;
    std::vector<std::uint32_t> ticks_;
};

} // namespace kivo::qt
