#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QVector>

// A host's list of audio players as the active-audio list reads it: rows by
// role name, writable pin and progress only, and play and stop invokables
// that record each call and flip the row's playing state.
class ActiveAudioFixtureModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, IsPlayingRole, IsPinnedRole, ProgressRole, DurationRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Keys id, name, isPlaying, isPinned, progress, duration.
    Q_INVOKABLE void append(const QVariantMap& row);
    Q_INVOKABLE QVariantMap get(int row) const;
    Q_INVOKABLE void setPlaying(int row, bool playing);
    Q_INVOKABLE void clearCalls();

    Q_INVOKABLE void playTrack(int playerId);
    Q_INVOKABLE void stopTrack(int playerId, bool isUrgent);

    QVariantList calls() const { return calls_; }
    int count() const { return rows_.size(); }

signals:
    void callsChanged();
    void countChanged();

private:
    struct Row {
        int id = 0;
        QString name;
        bool isPlaying = false;
        bool isPinned = false;
        double progress = 0.0;
        double duration = 0.0;
    };

    int rowOf(int playerId) const;
    void record(const QVariantMap& call);

    QVector<Row> rows_;
    QVariantList calls_;
};
