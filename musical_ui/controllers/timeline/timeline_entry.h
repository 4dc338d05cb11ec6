#pragma once

#include <QRectF>
#include <QString>

#include <cmath>

namespace cmn {
class KivoEvent;
}

namespace kivo::qt {

// One item of a timeline row as a plain record: a ranged edit (region), a
// caesura, a text label (a marker, or a key, tempo or meter change, those
// without an event) or the glyph of an OSC cue. A row draws its records
// itself and makes a real item only for the one under the pointer. The
// geometry is that of the item views, in pixels of the row at a scale.
struct TimelineEntry
{
    enum class Kind { Region, Caesura, Label, Glyph };

    static constexpr int kLaneHeight = 12;
    static constexpr int kLabelHeight = 20;
    static constexpr int kDiamondSize = 8;
    static constexpr int kCaesuraWidth = 11;
    static constexpr int kCaesuraHeight = 16;
    static constexpr int kGlyphSize = 20;

    Kind kind = Kind::Label;
    const cmn::KivoEvent* event = nullptr;
    bool editable = false;
    bool selected = false;
    // Base pixels.
    int basePosition = 0;
    int baseWidth = 0;
    int regionType = 0;
    // Labels: the text (with its leading blank), the label's width in view
    // pixels, whether the text shows (else a diamond) and its lane.
    QString label;
    double labelWidth = 0;
    bool labelVisible = true;
    int lane = 0;
    // Glyphs.
    QString glyphPath;
    bool enableOsc = true;

    const cmn::KivoEvent* GetEvent() const { return event; }
    bool IsEditable() const { return editable; }
    bool IsSelected() const { return selected; }
    int GetRegionType() const { return regionType; }

    // Where the item's view stands: its x, its stacking order (higher on top).
    double X(double scale) const
    {
        const double x = scale * basePosition;
        return kind == Kind::Glyph ? x - kGlyphSize / 2.0 : x;
    }
    double Z(double scale) const
    {
        switch (kind) {
        case Kind::Label:
            return 16000;
        case Kind::Glyph:
            return 5000;
        default:
            return scale * basePosition;
        }
    }
    // The item's box in the row at a row height.
    QRectF Box(double scale, double rowHeight) const
    {
        const double x = X(scale);
        switch (kind) {
        case Kind::Region:
            return {x, 0, scale * baseWidth, rowHeight};
        case Kind::Caesura:
            return {x, 0, double(kCaesuraWidth), double(kCaesuraHeight)};
        case Kind::Glyph:
            return {x, 0, double(kGlyphSize), double(kGlyphSize)};
        case Kind::Label:
            break;
        }
        return {x, double(lane * kLaneHeight), labelWidth, double(labelVisible ? kLabelHeight : 4)};
    }
    // Whether a point of the row falls on what takes the mouse there.
    bool Takes(QPointF point, double scale, double rowHeight) const
    {
        if (kind == Kind::Glyph && !editable)
            return false;
        if (kind == Kind::Label && !labelVisible) {
            // The diamond: a square turned on its corner below the position.
            const double dx = point.x() - X(scale);
            const double dy = point.y() - (lane * kLaneHeight + kDiamondSize);
            return std::abs(dx) + std::abs(dy) <= kDiamondSize * 0.7071;
        }
        return Box(scale, rowHeight).contains(point);
    }
};

} // namespace kivo::qt
