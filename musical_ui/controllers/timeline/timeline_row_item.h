#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>

#include <vector>

namespace kivo::qt {

struct TimelineEntry;

// Draws every item of one timeline row as one item: a row of a long show
// holds tens of thousands. It covers only the part of the row in view (the
// row item's viewportX and viewportWidth) that its records there take, and
// draws them stacked as the item views would be. It takes the pointer only over
// an item: hovering or pressing one asks for the item's real view (with its
// drags, clicks and tool tip), which then stands over it; that item is not
// drawn here meanwhile.
class TimelineRowItem : public QQuickPaintedItem
{
    Q_OBJECT

public:
    // A child of the row item, below the item views it gets.
    explicit TimelineRowItem(QQuickItem* row);
    ~TimelineRowItem() override;

    // The records to draw, owned by the caller, who keeps them until it
    // hands over others.
    void SetEntries(std::vector<TimelineEntry*> entries);
    const std::vector<TimelineEntry*>& Entries() const { return entries_; }
    void SetViewScale(double scale);
    // The item shown by a view of its own, or none.
    void SetLiveEntry(const TimelineEntry* entry);
    const TimelineEntry* LiveEntry() const { return live_; }
    // Draws again, for records changed in place.
    void Refresh() { Relayout(); }

    // The topmost item that takes the pointer at a point of the row item.
    TimelineEntry* EntryAt(QPointF rowPoint) const;
    // The records drawn now, bottom first, the live one left out.
    std::vector<const TimelineEntry*> DrawnEntries() const;
    // An item's box in the row item's coordinates.
    QRectF EntryBox(const TimelineEntry& entry) const;

    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter) override;

signals:
    // The pointer went onto an item that has no view of its own.
    void EntryWanted(kivo::qt::TimelineEntry* entry);

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private slots:
    void FollowViewport();

private:
    double RowHeight() const;
    void Relayout();
    void Hovered(QPointF point);
    void PaintEntry(QPainter* painter, const TimelineEntry& entry) const;
    void PaintRegion(QPainter* painter, const TimelineEntry& entry) const;
    void PaintLabel(QPainter* painter, const TimelineEntry& entry) const;
    void PaintImage(QPainter* painter, const TimelineEntry& entry) const;
    const QImage& Image(const QString& path, int size) const;

    QPointer<QQuickItem> row_;
    std::vector<TimelineEntry*> entries_;
    const TimelineEntry* live_ = nullptr;
    double viewScale_ = 1.0;
    // The part of the row in view, in the row item's coordinates.
    double viewLeft_ = 0;
    double viewWidth_ = 0;
};

} // namespace kivo::qt
