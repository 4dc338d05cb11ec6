/*
 * Serves a flat list of shared items to Qt views and tells them of each change. Reads, writes and
 * removals check the row range first; insertions and removals stand between Qt's begin and end
 * calls, which views need to keep their own rows in step.
 */
#include "dual_roled_list_model.h"

DualRoledListModel::DualRoledListModel(QObject* parent) : QAbstractListModel(parent) {}

DualRoledListModel::~DualRoledListModel() = default;

int DualRoledListModel::rowCount(const QModelIndex&) const
{
    return static_cast<int>(items_.size());
}

QVariant DualRoledListModel::data(const QModelIndex& index, int role) const
{
    if (!HasRow(index.row()))
        return {};
    const DualRoleItem& item = *ItemAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case FirstRole:
        return item.first();
    case ValueRole:
        return item.value;
    case SecondRole:
        return item.second();
    default:
        return {};
    }
}

// Writes go to the stored fields, while data reads first() and second(); a subclass that overrides
// these need not show a text written here.
bool DualRoledListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!HasRow(index.row()))
        return false;
    DualRoleItem& item = *ItemAt(index.row());
    switch (role) {
    case ValueRole:
        item.value = value.toInt();
        break;
    case FirstRole:
        item.first_ = value.toString();
        break;
    case SecondRole:
        item.second_ = value.toString();
        break;
    default:
        return false;
    }
    emit dataChanged(index, index, {role});
    return true;
}

bool DualRoledListModel::removeRows(int row, int count, const QModelIndex&)
{
    // Comparing with rowCount() - count avoids an overflow in row + count. Of 5 rows, row 3 with
    // count 2 passes (3 > 3 is false) and row 4 with count 2 is refused.
    if (count <= 0 || row < 0 || row > rowCount() - count)
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    items_.erase(items_.begin() + row, items_.begin() + row + count);
    endRemoveRows();
    return true;
}

QHash<int, QByteArray> DualRoledListModel::roleNames() const
{
    return {{ValueRole, "value"}, {FirstRole, "first"}, {SecondRole, "second"}};
}

QVariant DualRoledListModel::dataStr(int row, const QString& roleName) const
{
    const QByteArray name = roleName.toUtf8();
    int role = Qt::DisplayRole;
    // roleNames is virtual, so names added by a subclass are found here too, and its data then
    // answers for them.
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() == name) {
            role = it.key();
            break;
        }
    }
    return data(index(row, 0), role);
}

void DualRoledListModel::appendItem(std::shared_ptr<DualRoleItem> item)
{
    // A null row is dropped because data and setData dereference the item without a check.
    if (!item)
        return;
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    items_.push_back(std::move(item));
    endInsertRows();
}
