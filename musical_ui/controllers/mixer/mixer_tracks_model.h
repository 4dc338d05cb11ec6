#pragma once

#include "mixer_track_item.h"

#include <QAbstractListModel>

#include <memory>
#include <vector>

namespace kivo::qt {

// The tracks of one mixer section. Edits from the view are stored in the
// track and announced as requests carrying the player's track id.
class MixerTracksModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        IsMutedRole = Qt::UserRole + 1,
        IsSoloRole,
        VolumeScaledDbRole,
        PanRole,
        EnableMuteRole,
        EnableSoloRole,
        InstrumentRole,
        NameRole,
        InstrumentModelRole,
    };

    explicit MixerTracksModel(QObject* parent = nullptr);
    ~MixerTracksModel() override;

    void appendTrack(std::unique_ptr<MixerTrackItem> track);
    // Shows other tracks in the rows it has (the view keeps its delegates of
    // them and shows the new values), adding or removing rows past them.
    void replaceTracks(std::vector<std::unique_ptr<MixerTrackItem>> tracks);
    // The tracks, leaving the model empty.
    std::vector<std::unique_ptr<MixerTrackItem>> takeTracks();
    // Null for a row the model does not have.
    MixerTrackItem* trackAt(int row) const;
    // dataChanged for every role of the row.
    void announceRowChanged(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void instrumentTrackRequested(int trackId, int instrumentValue);
    void muteTrackRequested(int trackId, bool value);
    void panTrackRequested(int trackId, double value);
    void soloTrackRequested(int trackId, bool value);
    void volumeTrackRequested(int trackId, double linearValue);

private:
    bool isRow(const QModelIndex& index) const;

    std::vector<std::unique_ptr<MixerTrackItem>> tracks_;
};

} // namespace kivo::qt
