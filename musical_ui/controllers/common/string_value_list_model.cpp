/*
 * Feeds name and value rows to Qt views: append adds at the end, and data answers by role, with an
 * empty QVariant for a row or role it does not know.
 */
#include "string_value_list_model.h"

StringValueListModel::StringValueListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void StringValueListModel::append(const Row& row)
{
    const int n = int(rows_.size());
    // First and last are both n: with three rows, the new one is announced as 3 to 3.
    beginInsertRows({}, n, n);
    rows_.push_back(row);
    endInsertRows();
}

int StringValueListModel::rowCount(const QModelIndex&) const
{
    return int(rows_.size());
}

QVariant StringValueListModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= int(rows_.size()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case DisplayNameRole:
        return rows_[std::size_t(row)].name;
    case ValueRole:
        return rows_[std::size_t(row)].value;
    default:
        return {};
    }
}

QHash<int, QByteArray> StringValueListModel::roleNames() const
{
    return {{ValueRole, "value"}, {DisplayNameRole, "displayname"}};
}
