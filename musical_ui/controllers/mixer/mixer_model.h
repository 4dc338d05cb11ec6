#pragma once

#include <QAbstractListModel>
#include <QList>

#include <memory>
#include <vector>

namespace kivo::qt {

class MixerSectionItem;

// The mixer's sections, one row each. Group edits from the view are stored
// in the section and announced as requests carrying the section's row.
class MixerModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        IsMutedRole,
        IsSoloRole,
        TracksModelRole,
        TooltipRole,
    };

    explicit MixerModel(QObject* parent = nullptr);
    ~MixerModel() override;

    // The caller makes the model the section's parent first.
    void appendSection(MixerSectionItem* section);
    // Shows other sections, in their order: a row whose section has the same
    // name as one of them stays (and with it the view's delegates of it and
    // of its tracks), taking that section's flags and tracks; the other rows
    // go and the other sections come as rows of their own.
    void updateSections(std::vector<std::unique_ptr<MixerSectionItem>> sections);
    // Null for a row the model does not have.
    MixerSectionItem* sectionAt(int row) const;
    // Row of the first section holding the track, -1 when none does.
    int sectionIndexOfTrack(int trackId) const;
    // dataChanged for every role of the row.
    void announceRowChanged(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void muteSectionRequested(int index, bool value);
    void soloSectionRequested(int index, bool value);

private:
    bool isRow(const QModelIndex& index) const;

    QList<MixerSectionItem*> sections_;
};

} // namespace kivo::qt
