#pragma once

#include "list_row_changes.h"

#include <QAbstractListModel>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kivo::qt {

// What the lists beside the timeline share: a row an item, replaced as a
// whole list of which only the rows that differ are announced, so that the
// view keeps its delegates. A list gives its roles and what a row shows.
template <typename Item>
class SideListModel : public QAbstractListModel
{
public:
    explicit SideListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(items_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
            return QVariant();
        return RowData(items_[static_cast<std::size_t>(index.row())], role);
    }

    virtual void ReplaceItems(std::vector<Item> items) { ListRowUpdater::Apply(*this, items_, std::move(items)); }
    const std::vector<Item>& Items() const { return items_; }

    // The item of a row; an empty item outside the list.
    Item ItemAt(int row) const
    {
        if (row < 0 || row >= rowCount())
            return Item();
        return items_[static_cast<std::size_t>(row)];
    }

    // The first row that shows the item, or -1.
    int FindRow(const Item& item) const
    {
        const auto found = std::find_if(items_.begin(), items_.end(),
                                        [this, &item](const Item& row) { return SameRow(row, item); });
        return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
    }

protected:
    // What a row shows in a role; nothing for a role the list lacks.
    virtual QVariant RowData(const Item& item, int role) const = 0;
    virtual bool SameRow(const Item& row, const Item& item) const { return row == item; }

private:
    friend class ListRowUpdater;

    std::vector<Item> items_;
};

} // namespace kivo::qt
