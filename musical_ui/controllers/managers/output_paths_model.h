#pragma once

#include "kivo_core/output_path.h"

#include <QAbstractListModel>
#include <QString>

#include <cstddef>
#include <vector>

namespace kivo::qt {

// The show's output paths in row order, each with the device it plays on
// here. Every path added or changed and every path about to go is announced,
// so the player can follow.
class OutputPathsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles { PathNameRole = Qt::UserRole + 1, PathIdRole, PathDeviceNameRole, PathDeviceIdRole };

    explicit OutputPathsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The value holds a CL::OutputPath that replaces the row's path.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Replaces the row of the same identifier, else appends (and announces) it.
    void AddOrReplacePath(const CL::OutputPath& path);
    // Announces the row's path, then removes it.
    void RemovePathAt(int row);
    // Puts a path back without announcing it (a change the player refused).
    void InsertPathAt(int row, const CL::OutputPath& path);
    void ReplacePathAt(int row, const CL::OutputPath& path);
    void DropPathAt(int row);
    // A copy of the row's path; an empty path for a row that does not exist.
    CL::OutputPath PathAt(int row) const;
    void EmitRowChanged(int row);

    Q_INVOKABLE QString PathName(int index) const;
    Q_INVOKABLE QString PathId(int index) const;
    Q_INVOKABLE QString PathDeviceName(int index) const;
    Q_INVOKABLE QString PathDeviceId(int index) const;

signals:
    void AddOutputPathSignal(const CL::OutputPath& path);
    void RemoveOutputPathSignal(const CL::OutputPath& path);

private:
    bool HasRow(int row) const { return row >= 0 && static_cast<std::size_t>(row) < paths_.size(); }

    std::vector<CL::OutputPath> paths_;
};

} // namespace kivo::qt
