#pragma once

#include <QMetaType>
#include <QString>

namespace cmn {
class KivoEvent;
}

// A row of the change-log event list; the timeline finds the region of a
// row by comparing items.
struct EventInfoItem
{
    int in = 0;
    int out = 0;
    char code = 0;
    QString text;
    // The event spans a range rather than a point.
    bool paired = false;

    bool operator==(const EventInfoItem& other) const
    {
        return in == other.in && out == other.out && code == other.code && text == other.text &&
               paired == other.paired;
    }
    bool operator!=(const EventInfoItem& other) const { return !(*this == other); }
};

EventInfoItem MakeEventInfoItem(const cmn::KivoEvent& event);

// The short value text of an event's row (a count, a transposition, a
// percentage, a cue ...); empty for kinds that have none.
QString EventValueText(const cmn::KivoEvent& event);

// A tempo scale as a whole percentage, rounded half away from zero (0.95
// gives "95%"); the event list and the report show the same text.
QString TempoScaleText(float factor);

Q_DECLARE_METATYPE(EventInfoItem)
