/*
 * Keeps a section's title and group flags beside its tracks model, which it creates as its own
 * child. The queries walk the tracks row by row and stop at the first that decides the answer.
 * Setting a group flag leaves the tracks' own flags untouched.
 */
#include "mixer_section_item.h"

#include "mixer_tracks_model.h"

namespace kivo::qt {

MixerSectionItem::MixerSectionItem(QObject* parent, const QString& name, const QString& tooltip)
    : QObject(parent)
    , name_(name)
    , tooltip_(tooltip)
    , tracksModel_(new MixerTracksModel(this))
{
}

MixerSectionItem::~MixerSectionItem() = default;

bool MixerSectionItem::allTracksMuted() const
{
    for (int row = 0; row < tracksModel_->rowCount(); ++row)
        if (!tracksModel_->trackAt(row)->muted)
            return false;
    return true;
}

bool MixerSectionItem::allTracksSoloed() const
{
    for (int row = 0; row < tracksModel_->rowCount(); ++row)
        if (!tracksModel_->trackAt(row)->solo)
            return false;
    return true;
}

bool MixerSectionItem::hasTrack(int trackId) const
{
    for (int row = 0; row < tracksModel_->rowCount(); ++row)
        if (tracksModel_->trackAt(row)->trackId == trackId)
            return true;
    return false;
}

} // namespace kivo::qt
