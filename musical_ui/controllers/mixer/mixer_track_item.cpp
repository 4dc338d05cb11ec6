/*
 * Supplies the defaulted constructor and destructor of the track data holder.
 */
#include "mixer_track_item.h"

namespace kivo::qt {

MixerTrackItem::MixerTrackItem() = default;

MixerTrackItem::~MixerTrackItem() = default;

} // namespace kivo::qt
