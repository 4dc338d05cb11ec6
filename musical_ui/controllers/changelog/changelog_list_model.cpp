/*
 * Holds change-log descriptors in a vector and shows them to a QML list as version and
 * modification-time roles. The vector and the view stay in step because a change to it is wrapped
 * in the matching model notifications. Add appends in call order, so a caller that fills the list
 * calls SortByVersion afterwards.
 */
#include "changelog_list_model.h"

#include <QDateTime>

#include <algorithm>

namespace kivo::qt {

ChangelogListModel::ChangelogListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ChangelogListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(changeLogs_.size());
}

QVariant ChangelogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const CL::ChangeLog& changeLog = changeLogs_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case VersionRole:
        return QString::fromStdString(changeLog.GetVersion().GetAsString());
    case ModifiedRole:
        return QDateTime::fromSecsSinceEpoch(changeLog.GetModificationTime(), Qt::UTC)
            .toLocalTime()
            .toString(QStringLiteral("MMM dd yyyy hh:mm AP"));
    default:
        return {};
    }
}

QHash<int, QByteArray> ChangelogListModel::roleNames() const
{
    return {{VersionRole, "version"}, {ModifiedRole, "modified"}};
}

void ChangelogListModel::Add(const CL::ChangeLog& changeLog)
{
    if (std::find(changeLogs_.begin(), changeLogs_.end(), changeLog) != changeLogs_.end())
        return;
    // The new row's number is the size before the append, and the view must hear of it before the
    // vector grows.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    changeLogs_.push_back(changeLog);
    endInsertRows();
}

void ChangelogListModel::Clear()
{
    // Rows go one at a time from the front, each with its own remove notice, so an empty list
    // sends none.
    while (!changeLogs_.empty()) {
        beginRemoveRows(QModelIndex(), 0, 0);
        changeLogs_.erase(changeLogs_.begin());
        endRemoveRows();
    }
}

void ChangelogListModel::SortByVersion()
{
    if (changeLogs_.size() < 2)
        return;
    emit layoutAboutToBeChanged();
    std::stable_sort(changeLogs_.begin(), changeLogs_.end(),
                     [](const CL::ChangeLog& a, const CL::ChangeLog& b) { return a.GetVersion() < b.GetVersion(); });
    emit layoutChanged();
}

void ChangelogListModel::RefreshRows()
{
    // Without a role list dataChanged stands for all roles. An empty list has no first or last
    // index to name.
    if (!changeLogs_.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

std::string ChangelogListModel::GetVersionText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return changeLogs_[static_cast<std::size_t>(row)].GetVersion().GetAsString();
}

} // namespace kivo::qt
