/*
 * Holds a flat list of paths for QML and tells two kinds of listeners about changes: views through
 * the usual row signals, and other receivers through the add and remove signals. Additions and
 * edits are announced after the row is written, removals before it is dropped. The silent methods
 * exist to undo a change without announcing it again. Announcements carry a copy, because a
 * receiver may alter the rows while it runs.
 */
#include "output_paths_model.h"

#include "kivo_core/meta_types.h"

#include <algorithm>

namespace kivo::qt {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Runs during static initialization, so both types are known to Qt by name before a model is
// constructed at run time.
const int registered = [] {
    qRegisterMetaType<CL::OutputPath>("CL::OutputPath");
    qRegisterMetaType<OutputPathsModel*>("kivo::qt::OutputPathsModel*");
    return 0;
}();

} // namespace

OutputPathsModel::OutputPathsModel(QObject* parent) : QAbstractListModel(parent)
{
    (void)registered;
}

int OutputPathsModel::rowCount(const QModelIndex&) const
{
    return static_cast<int>(paths_.size());
}

QVariant OutputPathsModel::data(const QModelIndex& index, int role) const
{
    if (!HasRow(index.row()))
        return {};
    const CL::OutputPath& path = paths_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case PathNameRole:
        return FromUtf8(path.GetName());
    case PathIdRole:
        return FromUtf8(path.GetId());
    case PathDeviceNameRole:
        return FromUtf8(path.GetDeviceName());
    case PathDeviceIdRole:
        return FromUtf8(path.GetDeviceId());
    default:
        return {};
    }
}

// QML delegates bind to these names as text. They replace the default roles, so "display" and the
// like are not available.
QHash<int, QByteArray> OutputPathsModel::roleNames() const
{
    return {{PathNameRole, "path_name"},
            {PathIdRole, "path_id"},
            {PathDeviceNameRole, "path_device_name"},
            {PathDeviceIdRole, "path_device_id"}};
}

// Ignores the role and emits no dataChanged; a caller that wants the view refreshed follows up
// with EmitRowChanged. True means the row was written, not that a receiver accepted it.
bool OutputPathsModel::setData(const QModelIndex& index, const QVariant& value, int)
{
    if (!HasRow(index.row()) || !value.canConvert<CL::OutputPath>())
        return false;
    CL::OutputPath& path = paths_[static_cast<std::size_t>(index.row())];
    path = value.value<CL::OutputPath>();
    const CL::OutputPath announced = path;
    emit AddOutputPathSignal(announced);
    return true;
}

void OutputPathsModel::AddOrReplacePath(const CL::OutputPath& path)
{
    for (std::size_t row = 0; row < paths_.size(); ++row) {
        if (paths_[row].GetId() == path.GetId()) {
            // Replacing a row refreshes the view only; receivers of AddOutputPathSignal hear
            // nothing.
            paths_[row] = path;
            EmitRowChanged(static_cast<int>(row));
            return;
        }
    }
    const int row = rowCount();
    beginInsertRows({}, row, row);
    paths_.push_back(path);
    endInsertRows();
    const CL::OutputPath announced = path;
    emit AddOutputPathSignal(announced);
}

void OutputPathsModel::RemovePathAt(int row)
{
    if (!HasRow(row))
        return;
    const CL::OutputPath announced = paths_[static_cast<std::size_t>(row)];
    emit RemoveOutputPathSignal(announced);
    // A receiver may have changed the rows meanwhile: remove what was announced.
    for (std::size_t at = 0; at < paths_.size(); ++at) {
        // Compares the whole path, not the row number. If no row equals the announced path any
        // more, nothing is removed.
        if (paths_[at] == announced) {
            DropPathAt(static_cast<int>(at));
            return;
        }
    }
}

void OutputPathsModel::InsertPathAt(int row, const CL::OutputPath& path)
{
    // With three rows, -1 becomes 0 and 9 becomes 3, which appends; insertion at the row count is
    // valid.
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row);
    paths_.insert(paths_.begin() + row, path);
    endInsertRows();
}

void OutputPathsModel::ReplacePathAt(int row, const CL::OutputPath& path)
{
    if (!HasRow(row))
        return;
    paths_[static_cast<std::size_t>(row)] = path;
    EmitRowChanged(row);
}

// Drops the row without RemoveOutputPathSignal; RemovePathAt uses it after announcing, and the
// controller to undo a refused creation.
void OutputPathsModel::DropPathAt(int row)
{
    if (!HasRow(row))
        return;
    beginRemoveRows({}, row, row);
    paths_.erase(paths_.begin() + row);
    endRemoveRows();
}

CL::OutputPath OutputPathsModel::PathAt(int row) const
{
    return HasRow(row) ? paths_[static_cast<std::size_t>(row)] : CL::OutputPath();
}

void OutputPathsModel::EmitRowChanged(int row)
{
    if (HasRow(row))
        emit dataChanged(index(row), index(row));
}

QString OutputPathsModel::PathName(int index) const
{
    return FromUtf8(PathAt(index).GetName());
}

QString OutputPathsModel::PathId(int index) const
{
    return FromUtf8(PathAt(index).GetId());
}

QString OutputPathsModel::PathDeviceName(int index) const
{
    return FromUtf8(PathAt(index).GetDeviceName());
}

QString OutputPathsModel::PathDeviceId(int index) const
{
    return FromUtf8(PathAt(index).GetDeviceId());
}

} // namespace kivo::qt
