#pragma once

#include "marker_info_item.h"
#include "side_list_model.h"

#include <cstdint>
#include <vector>

namespace kivo::qt {

// The rows of the marker list: name and bar-and-beat location, sorted by
// tick, with the sorted ticks kept beside them for the passed-marker search.
class MarkerListModel : public SideListModel<MarkerInfoItem>
{
    Q_OBJECT

public:
    enum Roles
    {
        NameRole = Qt::UserRole + 1,
        LocationRole,
    };

    explicit MarkerListModel(QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows, sorted by tick; markers on the same tick keep the
    // order they came in.
    void ReplaceItems(std::vector<MarkerInfoItem> items) override;
    // The last row at or before the tick, or -1.
    int PassedIndexForTick(std::uint32_t tick) const;

protected:
    QVariant RowData(const MarkerInfoItem& item, int role) const override;
    // The name and tick; the location is not compared.
    bool SameRow(const MarkerInfoItem& row, const MarkerInfoItem& item) const override;

private:
    std::vector<std::uint32_t> ticks_;
};

} // namespace kivo::qt
