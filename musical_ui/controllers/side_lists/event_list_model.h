#pragma once

#include "event_info_item.h"
#include "side_list_model.h"

#include <memory>

namespace kivo::qt {

class EditModel;

// The rows of the change-log event list in the player's order: in and out
// as bar and beat, the type and the value text.
class EventListModel : public SideListModel<EventInfoItem>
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

    QHash<int, QByteArray> roleNames() const override;

    // The type shown for an event code: its edit name, the skip's as "Skip".
    static QString TypeText(char code);

protected:
    QVariant RowData(const EventInfoItem& item, int role) const override;

private:
    QString BarString(int tick) const;

    std::shared_ptr<EditModel> editModel_;
};

} // namespace kivo::qt
