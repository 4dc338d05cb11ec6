/*
 * Presents one section's tracks to QML and owns the track items. Edits from the view arrive in
 * setData, are stored in the item and, where they concern playback, go out as requests carrying
 * the track id. replaceTracks and takeTracks together move items from one model to another without
 * copying them.
 */
#include "mixer_tracks_model.h"

#include "mixer_value_scales.h"
#include "string_value_list_model.h"

#include <algorithm>

namespace kivo::qt {

MixerTracksModel::MixerTracksModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

MixerTracksModel::~MixerTracksModel() = default;

void MixerTracksModel::appendTrack(std::unique_ptr<MixerTrackItem> track)
{
    const int n = int(tracks_.size());
    beginInsertRows({}, n, n);
    tracks_.push_back(std::move(track));
    endInsertRows();
}

// Reuses as many rows as both lists have. Going from 5 tracks to 3 removes rows 3 to 4 and refills
// 0 to 2; going from 3 to 5 refills 0 to 2 and inserts 3 to 4.
void MixerTracksModel::replaceTracks(std::vector<std::unique_ptr<MixerTrackItem>> tracks)
{
    const std::size_t kept = std::min(tracks_.size(), tracks.size());
    if (tracks.size() < tracks_.size()) {
        // Qt takes the last row inclusively, hence the - 1.
        beginRemoveRows({}, int(kept), int(tracks_.size()) - 1);
        tracks_.resize(kept);
        endRemoveRows();
    }
    // The items a row showed go only once the view shows the new ones.
    std::vector<std::unique_ptr<MixerTrackItem>> shown(kept);
    for (std::size_t row = 0; row < kept; ++row) {
        shown[row] = std::move(tracks_[row]);
        tracks_[row] = std::move(tracks[row]);
    }
    // Without shared rows there would be no valid index to announce. No roles are named, so the
    // view rereads all of them.
    if (kept > 0)
        emit dataChanged(index(0), index(int(kept) - 1));
    // Moving items out left null pointers but did not shrink the vector, so its size is still the
    // full new count.
    if (tracks.size() > kept) {
        beginInsertRows({}, int(kept), int(tracks.size()) - 1);
        for (std::size_t row = kept; row < tracks.size(); ++row)
            tracks_.push_back(std::move(tracks[row]));
        endInsertRows();
    }
}

std::vector<std::unique_ptr<MixerTrackItem>> MixerTracksModel::takeTracks()
{
    // An empty model skips the reset, which would make views rebuild for nothing.
    if (tracks_.empty())
        return {};
    beginResetModel();
    std::vector<std::unique_ptr<MixerTrackItem>> taken = std::move(tracks_);
    tracks_.clear();
    endResetModel();
    return taken;
}

// The model keeps ownership; the pointer is good only until the row is removed or replaced.
MixerTrackItem* MixerTracksModel::trackAt(int row) const
{
    if (row < 0 || row >= int(tracks_.size()))
        return nullptr;
    return tracks_[std::size_t(row)].get();
}

void MixerTracksModel::announceRowChanged(int row)
{
    if (!trackAt(row))
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

int MixerTracksModel::rowCount(const QModelIndex&) const
{
    return int(tracks_.size());
}

bool MixerTracksModel::isRow(const QModelIndex& index) const
{
    return index.isValid() && index.row() < int(tracks_.size());
}

QVariant MixerTracksModel::data(const QModelIndex& index, int role) const
{
    if (!isRow(index))
        return {};
    const MixerTrackItem& track = *tracks_[std::size_t(index.row())];
    switch (role) {
    case IsMutedRole:
        return track.muted;
    case IsSoloRole:
        return track.solo;
    // This is the slider position, not decibels as the role name suggests: 0.5 stands for
    // 25·ln(0.5), about -17.3 dB.
    case VolumeScaledDbRole:
        return track.volumePosition;
    case PanRole:
        return track.pan;
    case EnableMuteRole:
        return track.enableMute;
    case EnableSoloRole:
        return track.enableSolo;
    case InstrumentRole:
        return track.instrument;
    case NameRole:
        return track.name;
    case InstrumentModelRole:
        return QVariant::fromValue(track.instrumentList);
    default:
        return {};
    }
}

bool MixerTracksModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isRow(index))
        return false;
    MixerTrackItem& track = *tracks_[std::size_t(index.row())];
    switch (role) {
    // Requests name the track by its id, not its row, so receivers need not know which section it
    // is in.
    case IsMutedRole:
        track.muted = value.toBool();
        emit muteTrackRequested(track.trackId, track.muted);
        break;
    case IsSoloRole:
        track.solo = value.toBool();
        emit soloTrackRequested(track.trackId, track.solo);
        break;
    case VolumeScaledDbRole:
        // The item keeps the slider position, but the request carries the converted linear value.
        // Receivers must not store it back as a position.
        track.volumePosition = value.toFloat();
        emit volumeTrackRequested(track.trackId, LinearFromVolumePosition(track.volumePosition));
        break;
    case PanRole:
        track.pan = value.toFloat();
        emit panTrackRequested(track.trackId, track.pan);
        break;
    case EnableMuteRole:
        // Whether the buttons are enabled matters to the view alone, so no request goes out.
        track.enableMute = value.toBool();
        break;
    case EnableSoloRole:
        track.enableSolo = value.toBool();
        break;
    case InstrumentRole:
        track.instrument = value.toInt();
        emit instrumentTrackRequested(track.trackId, track.instrument);
        break;
    case NameRole:
        track.name = value.toString();
        break;
    default:
        // The instrument list is read-only through the model and ends here, like unknown roles.
        return false;
    }
    // An accepted write is announced even when the value did not change.
    emit dataChanged(index, index, {role});
    return true;
}

// QML delegates bind to these names, so renaming one here breaks the bindings there.
QHash<int, QByteArray> MixerTracksModel::roleNames() const
{
    return {
        {IsMutedRole, "isMuted"},
        {IsSoloRole, "isSolo"},
        {VolumeScaledDbRole, "volumeScaledDb"},
        {PanRole, "pan"},
        {EnableMuteRole, "enableMute"},
        {EnableSoloRole, "enableSolo"},
        {InstrumentRole, "instrument"},
        {NameRole, "name"},
        {InstrumentModelRole, "instrumentModel"},
    };
}

} // namespace kivo::qt
