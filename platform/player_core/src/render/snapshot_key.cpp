/*
 * Flattens a renderer snapshot into four lists, for integers, gains, part addresses and bus paths,
 * so that two snapshots compare by comparing lists. The constructor appends fields in a fixed
 * order, and equality needs both keys to come from a snapshot.
 */
#include "render/snapshot_key.h"

namespace kivo::player {

namespace {

void AddMix(const std::vector<AudioRenderer::TrackMix>& mix, std::vector<int64_t>& values, std::vector<float>& gains)
{
    // The count goes first, so that entries of one list cannot pass for those of the next.
    values.push_back(static_cast<int64_t>(mix.size()));
    for (const AudioRenderer::TrackMix& m : mix) {
        values.push_back(m.trackId);
        gains.push_back(m.left);
        gains.push_back(m.right);
    }
}

} // namespace

// A run-on is made afresh for every snapshot: it is told by what it plays,
// its route being made from its timing and start.
SnapshotKey::SnapshotKey(const AudioRenderer::Snapshot& s)
    : set_(true)
{
    values_ = {s.transposition,
               s.advancing,
               static_cast<int64_t>(s.generation),
               s.smooth,
               s.cueTick,
               static_cast<int64_t>(s.effectEpoch),
               s.paused,
               s.changedNs,
               static_cast<int64_t>(s.transpositions.size())};
    for (const AudioRenderer::TranspositionRange& r : s.transpositions)
        values_.insert(values_.end(), {r.start, r.end, r.semitones});
    gains_ = {s.click, s.fade};
    AddMix(s.mix, values_, gains_);
    parts_ = {s.timing.get(), s.stems.get(), s.route.get(), s.effects.get()};
    // Stored even when there is no run-on: its absence is a value too.
    values_.push_back(s.runOn != nullptr);
    if (s.runOn) {
        values_.push_back(s.runOn->startTick);
        AddMix(s.runOn->mix, values_, gains_);
        parts_.insert(parts_.end(), {s.runOn->timing.get(), s.runOn->stems.get()});
    }
    busPaths_ = s.busPaths;
}

bool SnapshotKey::operator==(const SnapshotKey& other) const
{
    // A default-made key equals nothing, not even another one, so the first snapshot compared with
    // it differs.
    return set_ && other.set_ && values_ == other.values_ && gains_ == other.gains_ && parts_ == other.parts_
        && busPaths_ == other.busPaths_;
}

} // namespace kivo::player
