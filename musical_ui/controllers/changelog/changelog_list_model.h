#pragma once

#include "kivo_core/change_log.h"

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace kivo::qt {

// One row per change-log version: its version text and its modification
// time as local date and time.
class ChangelogListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles { VersionRole = Qt::UserRole + 1, ModifiedRole };

    explicit ChangelogListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends the descriptor unless an equal one is listed already.
    void Add(const CL::ChangeLog& changeLog);
    void Clear();
    void SortByVersion();
    void RefreshRows();
    // The version text of a row; empty for a row that does not exist.
    std::string GetVersionText(int row) const;

    const std::vector<CL::ChangeLog>& GetChangeLogs() const { return changeLogs_; }

private:
    std::vector<CL::ChangeLog> changeLogs_;
};

} // namespace kivo::qt
