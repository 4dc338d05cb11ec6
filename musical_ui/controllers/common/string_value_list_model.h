#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

// Read-only rows of a display text and an integer value, for selection lists.
class StringValueListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles { ValueRole = Qt::UserRole + 1, DisplayNameRole };

    struct Row
    {
        QString name;
        int value = 0;
    };

    explicit StringValueListModel(QObject* parent = nullptr);

    void append(const Row& row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<Row> rows_;
};
