/*
 * Holds the songs as a flat vector and offers them to a Qt view through named roles. The view
 * finds the roles by roleNames and reads them by data, which turns stored values into display
 * text. Changes go through ResetItems for a whole new list or SetAttacca for one row, since these
 * also tell the view what to read again.
 */
#include "song_list_model.h"

#include "kit/outside_text.h"

#include <algorithm>

namespace kivo::qt {

namespace {

// Numbers and titles come from the show's files.
QString Shown(const std::string& name)
{
    return QString::fromStdString(kit::outside_text::ForScreen(name));
}

} // namespace

SongListModel::SongListModel(std::vector<SongListItem> items, QObject* parent)
    : QAbstractListModel(parent)
    , items_(std::move(items))
{
}

int SongListModel::rowCount(const QModelIndex& parent) const
{
    // A list has no nested rows, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant SongListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    const SongListItem& item = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case SongNumberRole:
        return Shown(item.songNumber);
    case StatusRole:
        return StatusText(item.attacca);
    case SongNameRole:
        return Shown(item.songName);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> SongListModel::roleNames() const
{
    // A view's delegates use these names, so renaming one means changing the delegates too.
    return {{SongNumberRole, "song_number"}, {StatusRole, "status"}, {SongNameRole, "song_name"}};
}

void SongListModel::ResetItems(std::vector<SongListItem> items)
{
    // The swap must lie between the two calls: attached views drop their indexes and read the
    // whole list again.
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

int SongListModel::FindRow(const std::string& songNumber) const
{
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&songNumber](const SongListItem& item) { return item.songNumber == songNumber; });
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

bool SongListModel::SetAttacca(int row, std::uint8_t state)
{
    if (row < 0 || row >= rowCount())
        return false;
    items_[static_cast<std::size_t>(row)].attacca = state;
    // No roles are named in the signal, which in Qt means that any of the row's data may have
    // changed.
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
    return true;
}

QString SongListModel::StatusText(std::uint8_t state)
{
    switch (state) {
    case 0:
        return QStringLiteral("plays");
    case 1:
        return QStringLiteral("continue");
    case 2:
        return QStringLiteral("x");
    default:
        return QString();
    }
}

} // namespace kivo::qt
