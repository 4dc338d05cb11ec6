#pragma once

#include "dual_role_item.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QVariant>

#include <memory>
#include <vector>

// Rows of shared DualRoleItems, read by role name: "value", "first" and
// "second". Views read any role of a row through dataStr.
class DualRoledListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles { ValueRole = Qt::UserRole + 1, FirstRole, SecondRole };

    explicit DualRoledListModel(QObject* parent = nullptr);
    ~DualRoledListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // False, removing nothing, for a range not wholly inside the list.
    Q_INVOKABLE bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    QHash<int, QByteArray> roleNames() const override;

    // The row's value for the role of that name; a name no role has gives
    // the first text, a row outside the list an invalid variant.
    Q_INVOKABLE QVariant dataStr(int row, const QString& roleName) const;

    void appendItem(std::shared_ptr<DualRoleItem> item);

protected:
    bool HasRow(int row) const { return row >= 0 && row < static_cast<int>(items_.size()); }
    const std::shared_ptr<DualRoleItem>& ItemAt(int row) const { return items_[static_cast<size_t>(row)]; }

private:
    std::vector<std::shared_ptr<DualRoleItem>> items_;
};
