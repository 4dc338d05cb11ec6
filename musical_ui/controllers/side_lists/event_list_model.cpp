/*
 * Supplies the text of each event row by role. The ticks are turned into bar labels through the
 * edit model whenever the view asks, not when the rows are filled, so an unchanged item can show a
 * new label once its row is announced as changed.
 */
#include "event_list_model.h"

#include "edit_model.h"

#include "kivo_core/event_codes.h"

#include <exception>
#include <iostream>

namespace kivo::qt {

EventListModel::EventListModel(std::shared_ptr<EditModel> editModel, QObject* parent)
    : SideListModel<EventInfoItem>(parent)
    , editModel_(std::move(editModel))
{
}

QVariant EventListModel::RowData(const EventInfoItem& item, int role) const
{
    switch (role) {
    case InRole:
        return BarString(item.in);
    case OutRole:
        // An unpaired event shows a dash, and its out tick is not looked up.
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
    // These names are what QML delegates use to reach the roles; "count" carries the item's value
    // text.
    return {{InRole, "in"}, {OutRole, "out"}, {TypeRole, "type"}, {CountRole, "count"}};
}

QString EventListModel::TypeText(char code)
{
    // The cast keeps codes above 127 positive where char is signed: 0x90 is passed as 144, not
    // -112.
    const std::string name = codes::EditName(static_cast<unsigned char>(code));
    if (name == "Fermata")
        return QStringLiteral("Skip");
    return QString::fromStdString(name);
}

} // namespace kivo::qt
