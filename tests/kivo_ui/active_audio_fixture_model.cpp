/*
 * Keeps rows of audio players in a vector and serves them to QML through role names, each change
 * announced by a model signal. Rows come in through append() and are read by role or as a map. The
 * invokables playTrack() and stopTrack() look a player up by id, log the call in the calls list
 * and flip the row's playing state through setPlaying(), so a test can check both the request and
 * its effect.
 */
#include "active_audio_fixture_model.h"

// The list is flat: a valid parent is a row, and a row has no children.
int ActiveAudioFixtureModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_.size();
}

QVariant ActiveAudioFixtureModel::data(const QModelIndex& index, int role) const
{
    // A valid index has no negative row, so only the upper bound is left to check.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case IdRole: return row.id;
    case NameRole: return row.name;
    case IsPlayingRole: return row.isPlaying;
    case IsPinnedRole: return row.isPinned;
    case ProgressRole: return row.progress;
    case DurationRole: return row.duration;
    default: return {};
    }
}

bool ActiveAudioFixtureModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= rows_.size())
        return false;
    Row& row = rows_[index.row()];
    if (role == IsPinnedRole)
        row.isPinned = value.toBool();
    else if (role == ProgressRole)
        row.progress = value.toDouble();
    else
        return false; // the rest belongs to the host
    // Sent even when the new value equals the old one, unlike in setPlaying().
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags ActiveAudioFixtureModel::flags(const QModelIndex& index) const
{
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

QHash<int, QByteArray> ActiveAudioFixtureModel::roleNames() const
{
    return {{IdRole, "id"},           {NameRole, "name"},         {IsPlayingRole, "isPlaying"},
            {IsPinnedRole, "isPinned"}, {ProgressRole, "progress"}, {DurationRole, "duration"}};
}

void ActiveAudioFixtureModel::append(const QVariantMap& values)
{
    Row row;
    // A key left out of the map gives an invalid QVariant, which converts to 0, an empty string or
    // false.
    row.id = values.value(QStringLiteral("id")).toInt();
    row.name = values.value(QStringLiteral("name")).toString();
    row.isPlaying = values.value(QStringLiteral("isPlaying")).toBool();
    row.isPinned = values.value(QStringLiteral("isPinned")).toBool();
    row.progress = values.value(QStringLiteral("progress")).toDouble();
    row.duration = values.value(QStringLiteral("duration")).toDouble();
    // First and last are the same because one row goes in: with two rows present both are 2. Views
    // need this call before the vector grows.
    beginInsertRows({}, rows_.size(), rows_.size());
    rows_.append(row);
    endInsertRows();
    emit countChanged();
}

QVariantMap ActiveAudioFixtureModel::get(int row) const
{
    // The row is a plain number from the caller, so negatives have to be caught here too.
    if (row < 0 || row >= rows_.size())
        return {};
    const Row& r = rows_.at(row);
    return {{QStringLiteral("id"), r.id},           {QStringLiteral("name"), r.name},
            {QStringLiteral("isPlaying"), r.isPlaying}, {QStringLiteral("isPinned"), r.isPinned},
            {QStringLiteral("progress"), r.progress},   {QStringLiteral("duration"), r.duration}};
}

void ActiveAudioFixtureModel::setPlaying(int row, bool playing)
{
    // An unknown player arrives as -1 from rowOf() and ends here. An unchanged state sends no
    // signal.
    if (row < 0 || row >= rows_.size() || rows_[row].isPlaying == playing)
        return;
    rows_[row].isPlaying = playing;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {IsPlayingRole});
}

void ActiveAudioFixtureModel::clearCalls()
{
    calls_.clear();
    emit callsChanged();
}

void ActiveAudioFixtureModel::playTrack(int playerId)
{
    // Logged before the lookup, so a call with an unknown id still shows up in the list.
    record({{QStringLiteral("call"), QStringLiteral("playTrack")}, {QStringLiteral("playerId"), playerId}});
    setPlaying(rowOf(playerId), true);
}

void ActiveAudioFixtureModel::stopTrack(int playerId, bool isUrgent)
{
    record({{QStringLiteral("call"), QStringLiteral("stopTrack")},
            {QStringLiteral("playerId"), playerId},
            {QStringLiteral("isUrgent"), isUrgent}});
    setPlaying(rowOf(playerId), false);
}

int ActiveAudioFixtureModel::rowOf(int playerId) const
{
    // With duplicate ids, which append() does not refuse, the first row wins.
    for (int row = 0; row < rows_.size(); ++row)
        if (rows_.at(row).id == playerId)
            return row;
    return -1;
}

void ActiveAudioFixtureModel::record(const QVariantMap& call)
{
    calls_.append(call);
    emit callsChanged();
}
