/*
 * Presents the mixer's sections to QML as a flat list and can carry matching rows over to another
 * set of sections. The view reads through data and writes through setData, which stores the edit
 * in the section; mute and solo also raise a request for others to act on. Code that changes a
 * section directly has to call announceRowChanged, or the view keeps showing the old values.
 */
#include "mixer_model.h"

#include "mixer_section_item.h"
#include "mixer_tracks_model.h"

#include <algorithm>

namespace kivo::qt {

MixerModel::MixerModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// The sections are Qt children and go with the model.
MixerModel::~MixerModel() = default;

void MixerModel::appendSection(MixerSectionItem* section)
{
    const int n = int(sections_.size());
    beginInsertRows({}, n, n);
    sections_.append(section);
    endInsertRows();
}

// Works in two passes. With rows A, B, C and new sections A, C, D, the first pass removes B, and
// the second keeps A and C in rows 0 and 1 and inserts D at row 2.
void MixerModel::updateSections(std::vector<std::unique_ptr<MixerSectionItem>> sections)
{
    // Only for the first pass: the second releases pointers out of the vector, which leaves null
    // entries behind.
    const auto named = [&](const QString& name) {
        return std::any_of(sections.begin(), sections.end(), [&](const auto& s) { return s->name() == name; });
    };
    // Runs backwards so that a removal does not shift the rows still to be visited.
    for (int row = int(sections_.size()) - 1; row >= 0; --row) {
        if (named(sections_[row]->name()))
            continue;
        beginRemoveRows({}, row, row);
        // Deleted only after the removal is announced, so no view still shows the section when it
        // goes.
        MixerSectionItem* gone = sections_.takeAt(row);
        endRemoveRows();
        delete gone;
    }
    for (std::size_t at = 0; at < sections.size(); ++at) {
        const int row = int(at);
        std::unique_ptr<MixerSectionItem>& fresh = sections[at];
        MixerSectionItem* kept = sectionAt(row);
        if (kept && kept->name() == fresh->name()) {
            kept->setTooltip(fresh->tooltip());
            kept->setMuted(fresh->isMuted());
            kept->setSolo(fresh->isSolo());
            // The kept section takes over the track items; the emptied new section is destroyed
            // with the vector.
            kept->tracksModel()->replaceTracks(fresh->tracksModel()->takeTracks());
            announceRowChanged(row);
            continue;
        }
        // The model becomes the owner before the unique_ptr lets go.
        fresh->setParent(this);
        beginInsertRows({}, row, row);
        sections_.insert(row, fresh.release());
        endInsertRows();
    }
}

MixerSectionItem* MixerModel::sectionAt(int row) const
{
    if (row < 0 || row >= int(sections_.size()))
        return nullptr;
    return sections_[row];
}

int MixerModel::sectionIndexOfTrack(int trackId) const
{
    for (int row = 0; row < int(sections_.size()); ++row)
        if (sections_[row]->hasTrack(trackId))
            return row;
    return -1;
}

void MixerModel::announceRowChanged(int row)
{
    if (!sectionAt(row))
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed);
}

int MixerModel::rowCount(const QModelIndex&) const
{
    return int(sections_.size());
}

bool MixerModel::isRow(const QModelIndex& index) const
{
    // A valid index has no negative row, so only the upper bound is checked.
    return index.isValid() && index.row() < int(sections_.size());
}

QVariant MixerModel::data(const QModelIndex& index, int role) const
{
    if (!isRow(index))
        return {};
    const MixerSectionItem& section = *sections_[index.row()];
    switch (role) {
    case NameRole:
        return section.name();
    case IsMutedRole:
        return section.isMuted();
    case IsSoloRole:
        return section.isSolo();
    case TracksModelRole:
        return QVariant::fromValue(section.tracksModel());
    case TooltipRole:
        return section.tooltip();
    default:
        return {};
    }
}

bool MixerModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isRow(index))
        return false;
    MixerSectionItem& section = *sections_[index.row()];
    switch (role) {
    case NameRole:
        section.setName(value.toString());
        break;
    case IsMutedRole:
        // Stored before the request, so a receiver that looks up the section finds the new flag.
        section.setMuted(value.toBool());
        emit muteSectionRequested(index.row(), section.isMuted());
        break;
    case IsSoloRole:
        section.setSolo(value.toBool());
        emit soloSectionRequested(index.row(), section.isSolo());
        break;
    default:
        // The tracks model and the tooltip cannot be written through the view.
        return false;
    }
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> MixerModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {IsMutedRole, "isMuted"},
        {IsSoloRole, "isSolo"},
        {TracksModelRole, "tracksModel"},
        {TooltipRole, "tooltip"},
    };
}

} // namespace kivo::qt
