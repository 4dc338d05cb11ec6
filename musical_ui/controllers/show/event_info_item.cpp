#include "event_info_item.h"

#include "prettify_osc_message.h"

#include "kivo_core/event_codes.h"
#include "kivo_core/kivo_event.h"

#include <cmath>

namespace {

// Known by name from the start, for queued and string-based connections;
// the meta-type picks up the equality.
const int eventInfoItemType = qRegisterMetaType<EventInfoItem>("EventInfoItem");

QString CountText(int count)
{
    return count == 0 ? QStringLiteral("\u221E") : QString::number(count) + QLatin1Char('x');
}

QString TransposeText(int halfSteps)
{
    return halfSteps >= 0 ? QLatin1Char('+') + QString::number(halfSteps) : QString::number(halfSteps);
}

QString CaesuraText(std::uint8_t versionTarget)
{
    switch (versionTarget) {
    case 1:
        return QStringLiteral("P|L Only");
    case 2:
        return QStringLiteral("M|H Only");
    default:
        return QString();
    }
}

} // namespace

QString TempoScaleText(float factor)
{
    // Widened before scaling, so 1.05f gives 105 and not 104.99999...;
    // std::lround rounds halves away from zero.
    return QString::number(std::lround(static_cast<double>(factor) * 100.0)) + QLatin1Char('%');
}

QString EventValueText(const cmn::KivoEvent& event)
{
    switch (event.code()) {
    case codes::kVamp:
    case codes::kRepeat:
        return CountText(event.int_value());
    case codes::kOsc:
        return QString::fromStdString(PrettifyOscMessage(event.osc_properties().Message()));
    case codes::kTranspose:
        return TransposeText(event.int_value());
    case codes::kTempoScale:
        return TempoScaleText(event.float_value());
    case codes::kSfx:
    case codes::kAmbientSfx:
        return QString::fromStdString(event.sfx_properties().name());
    case codes::kCaesura:
        return CaesuraText(event.VersionTarget());
    case codes::kClick:
        // The list draws the count's note head beside it.
        return QString::number(event.int_value());
    default:
        return QString();
    }
}

EventInfoItem MakeEventInfoItem(const cmn::KivoEvent& event)
{
    return EventInfoItem{static_cast<int>(event.start()), static_cast<int>(event.end()),
                         static_cast<char>(event.code()), EventValueText(event), event.IsPairedEvent()};
}
