#pragma once

#include "kivo_event_controller.h"

#include <QString>

#include <cstdint>

namespace kivo::qt {

// A coloured region of the timeline for a ranged edit (skip, vamp, cut,
// repeat, transposition, click change, tempo scale).
class TimeRegionController : public KivoEventController
{
    Q_OBJECT

public:
    // Region types, each drawn in its own colour.
    enum RegionType : int {
        kCut = 0,
        kSkip = 1,
        kRepeat = 2,
        kVamp = 3,
        kTempoScale = 4,
        kTransposition = 5,
        kClickChange = 6,
    };

    // Position and width in base pixels.
    TimeRegionController(const cmn::KivoEvent* event, bool editable, int basePosition, int baseWidth,
                         int regionType, QQmlEngine* engine, QQuickItem* parentRow);
    ~TimeRegionController() override;

    int GetRegionType() const { return regionType_; }

    // The colour text of a region type; "#cccccc" for a type without one.
    static QString ColourOfRegionType(int regionType);

signals:
    void SetBasePosition(int position);
    void SetViewScale(double scale);

private:
    std::int32_t regionType_ = 0;
};

} // namespace kivo::qt
