#pragma once

#include "kivo_core/bars_beats.h"
#include "kivo_core/timeline_records.h"
#include "kivo_core/timeline_sequence.h"

namespace TL {

using BarsBeatsSequence = TimelineSequence<BarsBeats>;
using KeySequence = TimelineSequence<KeySignature>;
using TempoSequence = TimelineSequence<Tempo>;
using MeterSequence = TimelineSequence<Meter>;

// The timeline of one song: its bars and beats and its key, tempo and meter
// changes, each in tick order. A plain value; the player hands out copies.
class Timeline {
public:
    Timeline() = default;

    const BarsBeatsSequence& GetBarsBeats() const { return barsBeats_; }
    const KeySequence& GetKeys() const { return keys_; }
    const TempoSequence& GetTempos() const { return tempos_; }
    const MeterSequence& GetMeters() const { return meters_; }

    BarsBeatsSequence& BarsBeatsRef() { return barsBeats_; }
    KeySequence& KeysRef() { return keys_; }
    TempoSequence& TemposRef() { return tempos_; }
    MeterSequence& MetersRef() { return meters_; }

private:
    BarsBeatsSequence barsBeats_;
    KeySequence keys_;
    TempoSequence tempos_;
    MeterSequence meters_;
};

} // namespace TL
