#pragma once

#include "event_info_item.h"

#include <QAbstractListModel>

#include <memory>
#include <vector>

namespace kivo::qt {

class EditModel;

// The rows of the change-log event list in the player's order: in and out
// as bar and beat, the type and the value text.
class EventListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles
    {
        InRole = Qt::UserRole + 1,
        OutRole,
        TypeRole,
        CountRole,
    };

    explicit EventListModel(std::shared_ptr<EditModel> editModel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows; only the rows that differ are announced, so the
    // view keeps its delegates.
    void ReplaceItems(std::vector<EventInfoItem> items);
    const std::vector<EventInfoItem>& Items() const { return items_; }
    // The item of a row; an empty item outside the list.
    EventInfoItem ItemAt(int row) const;
    // The first row equal to the item, or -1.
    int FindRow(const EventInfoItem& item) const;

    // The type shown for an event code: its edit name, the skip's as "Skip".
    static QString TypeText(char code);

private:
    friend class ListRowUpdater;

    QString BarString(int tick) const;

    std::vector<EventInfoItem> items_;
    std::shared_ptr<EditModel> editModel_;
};

} // namespace kivo::qt
