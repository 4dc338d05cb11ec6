#include "event_list_model.h"

#include "edit_model.h"
#include "list_row_changes.h"

#include "kivo_core/event_codes.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace kivo::qt {

EventListModel::EventListModel(std::shared_ptr<EditModel> editModel, QObject* parent)
    : QAbstractListModel(parent)
    , editModel_(std::move(editModel))
{
}

int EventListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant EventListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const EventInfoItem& item = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case InRole:
        return BarString(item.in);
    case OutRole:
        return item.paired ? BarString(item.out) : QStringLiteral("-");
    case TypeRole:
        return TypeText(item.code);
    case CountRole:
        return item.text;
    default:
        return QVariant();
    }
}

QString EventListModel::BarString(int tick) const
{
    // Asked for by the view: a failing lookup must not reach the QML engine.
    try {
        return QString::fromStdString(editModel_->GetBarString(static_cast<std::uint32_t>(tick)));
    } catch (const std::exception& e) {
        std::cerr << "No bar and beat for tick " << tick << ": " << e.what() << std::endl;
        return QString();
    }
}

QHash<int, QByteArray> EventListModel::roleNames() const
{
    return {{InRole, "in"}, {OutRole, "out"}, {TypeRole, "type"}, {CountRole, "count"}};
}

void EventListModel::ReplaceItems(std::vector<EventInfoItem> items)
{
    ListRowUpdater::Apply(*this, items_, std::move(items));
}

EventInfoItem EventListModel::ItemAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return EventInfoItem();
    return items_[static_cast<std::size_t>(row)];
}

int EventListModel::FindRow(const EventInfoItem& item) const
{
    const auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

QString EventListModel::TypeText(char code)
{
    const std::string name = codes::EditName(static_cast<unsigned char>(code));
    if (name == "Fermata")
        return QStringLiteral("Skip");
    return QString::fromStdString(name);
}

} // namespace kivo::qt
