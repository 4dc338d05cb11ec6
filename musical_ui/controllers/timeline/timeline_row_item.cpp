/*
 * Paints the records of a row that are in view and finds the one under the pointer. New records, a
 * new scale, a new live entry or a moved viewport all end in Relayout, which fits the item round
 * the drawn records and asks for a repaint; paint then goes through the same DrawnEntries list.
 * Hover and press go through EntryAt to the EntryWanted signal. Records are measured in the row's
 * coordinates and this item moves within the row, so x() converts between the two.
 */
#include "timeline_row_item.h"

#include "bars_beats_ruler_item.h"
#include "time_region_controller.h"
#include "timeline_entry.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace kivo::qt {

namespace {

// Labels reach a lane below the row, glyphs past its height.
constexpr double kHeight = TimelineEntry::kLaneHeight + TimelineEntry::kLabelHeight;
// A diamond stands out left of its label's box.
constexpr double kMargin = TimelineEntry::kDiamondSize;
constexpr double kOpacity = 0.7;
constexpr int kHandleWidth = 3;
const QColor kDiamondFill("#404040");
const QColor kDiamondBorder("#515151");

QString LocalPath(const QString& url)
{
    // Dropping three characters keeps the colon: "qrc:/images/a.svg" becomes ":/images/a.svg", the
    // form Qt's file classes open.
    return url.startsWith(QLatin1String("qrc:")) ? url.mid(3) : url;
}

// The selection frame of an item: a white outline.
void PaintFrame(QPainter* painter, const QRectF& box, double radius, double opacity)
{
    painter->setOpacity(opacity);
    painter->setPen(QPen(Qt::white, 1));
    painter->setBrush(Qt::NoBrush);
    // A 1-pixel pen is centred on its path, so half a pixel of inset keeps the stroke inside: a
    // box from 0 to 10 is traced from 0.5 to 9.5.
    painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

TimelineRowItem::TimelineRowItem(QQuickItem* row)
    : QQuickPaintedItem(row)
    , row_(row)
{
    setObjectName(QStringLiteral("rowEntries"));
    setZ(-1);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    if (!row)
        return;
    connect(row, &QQuickItem::widthChanged, this, &TimelineRowItem::FollowViewport);
    connect(row, &QQuickItem::heightChanged, this, &TimelineRowItem::FollowViewport);
    // These are looked up by name at run time; a row without them, or without notify signals for
    // them, is simply not followed through them.
    for (const char* name : {"viewportX", "viewportWidth"}) {
        const int index = row->metaObject()->indexOfProperty(name);
        const QMetaProperty property = index >= 0 ? row->metaObject()->property(index) : QMetaProperty();
        // The signal is known only as a QMetaMethod, so the receiver must be one too.
        // FollowViewport has to stay a declared slot, or indexOfSlot no longer finds it.
        if (property.hasNotifySignal())
            connect(row, property.notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfSlot("FollowViewport()")));
    }
    FollowViewport();
}

TimelineRowItem::~TimelineRowItem() = default;

void TimelineRowItem::SetEntries(std::vector<TimelineEntry*> entries)
{
    entries_ = std::move(entries);
    // The old live entry belongs to the records just replaced, so it must not be compared with the
    // new ones.
    live_ = nullptr;
    Relayout();
}

void TimelineRowItem::SetViewScale(double scale)
{
    viewScale_ = scale;
    Relayout();
}

void TimelineRowItem::SetLiveEntry(const TimelineEntry* entry)
{
    if (live_ == entry)
        return;
    live_ = entry;
    Relayout();
}

void TimelineRowItem::FollowViewport()
{
    if (!row_)
        return;
    // The whole row counts as in view unless both viewport properties exist.
    viewLeft_ = 0;
    viewWidth_ = row_->width();
    const QVariant viewportX = row_->property("viewportX");
    const QVariant viewportWidth = row_->property("viewportWidth");
    if (viewportX.isValid() && viewportWidth.isValid()) {
        viewLeft_ = viewportX.toReal();
        viewWidth_ = std::max<qreal>(0, viewportWidth.toReal());
    }
    Relayout();
}

// Only as wide as the records drawn take: the texture is drawn again every
// frame while the playhead moves, and a row is mostly empty.
void TimelineRowItem::Relayout()
{
    const double viewRight = viewLeft_ + viewWidth_;
    // Starting from the opposite edges makes an empty result collapse: with a view from 100 to 500
    // and no records, left is 500 and right 100, and the width is clamped to 0.
    double first = viewRight;
    double last = viewLeft_;
    const double rowHeight = RowHeight();
    for (const TimelineEntry* entry : DrawnEntries()) {
        const QRectF box = entry->Box(viewScale_, rowHeight);
        first = std::min(first, box.left() - kMargin);
        last = std::max(last, box.right() + kMargin);
    }
    // Whole pixels from the view's left edge, which lies on window pixels.
    const double left = viewLeft_ + std::floor(std::max(first, viewLeft_) - viewLeft_);
    // Left is rounded down and right up, so no record loses a fraction: with the view at 100.5, an
    // extent from 110.2 to 130.2 becomes 109.5 to 130.5.
    const double right = viewLeft_ + std::ceil(std::min(last, viewRight) - viewLeft_);
    setPosition(QPointF(left, 0));
    setSize(QSizeF(std::max(0.0, right - left), std::max<qreal>(kHeight, rowHeight)));
    // Needed even when position and size stay the same, as a record may have changed its label or
    // selection.
    update();
}

double TimelineRowItem::RowHeight() const
{
    return row_ ? row_->height() : 16;
}

QRectF TimelineRowItem::EntryBox(const TimelineEntry& entry) const
{
    // From row to item coordinates: a box at 150 in the row is at 30 when this item stands at 120.
    return entry.Box(viewScale_, RowHeight()).translated(-x(), 0);
}

TimelineEntry* TimelineRowItem::EntryAt(QPointF point) const
{
    // The way back from EntryBox; only x differs, as Relayout keeps the item at y 0. The search
    // includes the live record, so callers can tell that the pointer is over it.
    const QPointF rowPoint = point + QPointF(x(), 0);
    const double rowHeight = RowHeight();
    TimelineEntry* top = nullptr;
    double topZ = 0;
    // The last of equal z is on top, as among sibling items.
    for (TimelineEntry* entry : entries_) {
        if (!entry->Takes(rowPoint, viewScale_, rowHeight))
            continue;
        const double z = entry->Z(viewScale_);
        if (!top || z >= topZ) {
            top = entry;
            topZ = z;
        }
    }
    return top;
}

std::vector<const TimelineEntry*> TimelineRowItem::DrawnEntries() const
{
    std::vector<const TimelineEntry*> drawn;
    // Widened by the margin, since a diamond can reach into the view from a box that starts just
    // right of it.
    const double left = viewLeft_ - kMargin;
    const double right = viewLeft_ + viewWidth_ + kMargin;
    const double rowHeight = RowHeight();
    for (const TimelineEntry* entry : entries_) {
        if (entry == live_)
            continue;
        const QRectF box = entry->Box(viewScale_, rowHeight);
        if (box.right() >= left && box.left() <= right)
            drawn.push_back(entry);
    }
    // Stable, so records of equal z keep their order and the last is painted on top, the same one
    // EntryAt picks.
    std::stable_sort(drawn.begin(), drawn.end(), [this](const TimelineEntry* a, const TimelineEntry* b) {
        return a->Z(viewScale_) < b->Z(viewScale_);
    });
    return drawn;
}

bool TimelineRowItem::contains(const QPointF& point) const
{
    // Qt Quick asks this before it delivers hover and presses, so the gaps between records let the
    // pointer through to items beneath.
    return EntryAt(point) != nullptr;
}

void TimelineRowItem::hoverEnterEvent(QHoverEvent* event)
{
    Hovered(event->position());
}

void TimelineRowItem::hoverMoveEvent(QHoverEvent* event)
{
    Hovered(event->position());
}

void TimelineRowItem::Hovered(QPointF point)
{
    TimelineEntry* entry = EntryAt(point);
    // Without the check against live_, each move over the live record would ask for its view
    // again.
    if (entry && entry != live_)
        emit EntryWanted(entry);
}

// Pressed without a hover before (a touch): the item gets its view, and the
// press goes to that view.
void TimelineRowItem::mousePressEvent(QMouseEvent* event)
{
    TimelineEntry* entry = EntryAt(event->position());
    // An ignored press goes on to the items beneath. The window is needed below as the receiver of
    // the new event.
    if (!entry || entry == live_ || !window()) {
        event->ignore();
        return;
    }
    emit EntryWanted(entry);
    // The receiver sets live_ during the emit; if it is still another record, no view was made and
    // there is nothing to pass the press to.
    if (live_ != entry) {
        event->ignore();
        return;
    }
    // Posted, not sent, so the window delivers it after this handler is done and finds the new
    // view on top. The scene position serves as the local one too, because the receiver is the
    // window.
    QCoreApplication::postEvent(window(), new QMouseEvent(event->type(), event->scenePosition(),
                                                          event->scenePosition(), event->globalPosition(),
                                                          event->button(), event->buttons(), event->modifiers(),
                                                          event->pointingDevice()));
    event->accept();
}

void TimelineRowItem::paint(QPainter* painter)
{
    // Undoes the item's own offset, so the paint methods below can use row coordinates as Box
    // returns them.
    painter->translate(-x(), 0);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setFont(BarsBeatsRulerItem::LabelFont());
    for (const TimelineEntry* entry : DrawnEntries()) {
        // Painting a record changes opacity, pen and, for a diamond, the transform; the next
        // record must not inherit them.
        painter->save();
        PaintEntry(painter, *entry);
        painter->restore();
    }
}

void TimelineRowItem::PaintEntry(QPainter* painter, const TimelineEntry& entry) const
{
    switch (entry.kind) {
    case TimelineEntry::Kind::Region:
        PaintRegion(painter, entry);
        break;
    case TimelineEntry::Kind::Label:
        PaintLabel(painter, entry);
        break;
    case TimelineEntry::Kind::Caesura:
    case TimelineEntry::Kind::Glyph:
        PaintImage(painter, entry);
        break;
    }
}

void TimelineRowItem::PaintRegion(QPainter* painter, const TimelineEntry& entry) const
{
    const QRectF box = entry.Box(viewScale_, RowHeight());
    const QColor base(TimeRegionController::ColourOfRegionType(entry.regionType));
    const QColor border = base.lighter(110);
    painter->setOpacity(kOpacity);
    painter->setPen(Qt::NoPen);
    painter->setBrush(base);
    painter->drawRoundedRect(box, 3, 3);
    painter->setPen(QPen(border, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    // Painted after the outline and in its colour, so the strips at both ends cover the rounded
    // corners there.
    painter->fillRect(QRectF(box.left(), 0, kHandleWidth, box.height()), border);
    painter->fillRect(QRectF(box.right() - kHandleWidth, 0, kHandleWidth, box.height()), border);
    // setOpacity replaces the value instead of multiplying it, so the frame's fading within the
    // faded region is worked out here: 0.7 * 0.7 = 0.49.
    if (entry.selected)
        PaintFrame(painter, box, 3, kOpacity * kOpacity);
}

void TimelineRowItem::PaintLabel(QPainter* painter, const TimelineEntry& entry) const
{
    const QRectF box = entry.Box(viewScale_, RowHeight());
    if (entry.labelVisible) {
        const QFontMetricsF metrics(painter->font());
        // Centred on the label's box, 2 pixels up.
        const double top = box.top() + (box.height() - metrics.height()) / 2 - 2;
        painter->setPen(Qt::white);
        // drawText takes the baseline, hence the ascent. With a box 20 high at 0 and a font 14
        // high with ascent 11, top is 1 and the baseline 12.
        painter->drawText(QPointF(box.left(), top + metrics.ascent()), entry.label + QLatin1Char(' '));
        if (entry.selected)
            PaintFrame(painter, box, 3, kOpacity);
        return;
    }
    const double half = TimelineEntry::kDiamondSize / 2.0;
    // The origin moves to the diamond's centre before the turn. Centred on the box's left edge, it
    // sticks out by half its diagonal, about 0.71 of its size, which kMargin covers.
    painter->translate(box.left(), entry.lane * TimelineEntry::kLaneHeight + TimelineEntry::kDiamondSize);
    painter->rotate(45);
    const QRectF diamond(-half, -half, TimelineEntry::kDiamondSize, TimelineEntry::kDiamondSize);
    painter->setPen(QPen(kDiamondBorder, 1));
    painter->setBrush(kDiamondFill);
    painter->drawRect(diamond.adjusted(0.5, 0.5, -0.5, -0.5));
    if (entry.selected)
        PaintFrame(painter, diamond, 1, kOpacity);
}

void TimelineRowItem::PaintImage(QPainter* painter, const TimelineEntry& entry) const
{
    const QRectF box = entry.Box(viewScale_, RowHeight());
    const bool glyph = entry.kind == TimelineEntry::Kind::Glyph;
    // As the views place their images: a caesura's 10 pixels square inside
    // its box, a glyph's over all of it.
    const QRectF target = glyph ? box : QRectF(box.left() + 1, 3, 10, 10);
    const QImage& image = Image(glyph ? entry.glyphPath : QStringLiteral("qrc:/images/caesura.svg"), glyph ? 40 : 20);
    // An image that could not be loaded is skipped, but the selection frame is still drawn.
    if (!image.isNull()) {
        QSizeF size = image.size();
        // Fitted without distortion: a 20 by 10 image in a 10 by 10 target becomes 10 by 5,
        // centred with 2.5 free above and below.
        size.scale(target.size(), Qt::KeepAspectRatio);
        const QRectF fitted(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter->setOpacity(glyph && !entry.enableOsc ? 0.3 : 1.0);
        painter->drawImage(fitted, image);
    }
    if (entry.selected)
        PaintFrame(painter, box, 3, kOpacity);
}

// An image drawn once at the size the views ask of their sources.
const QImage& TimelineRowItem::Image(const QString& path, int size) const
{
    // Shared by all rows and never emptied. A failed load is stored as a null image, so it is not
    // tried again on each paint.
    static QHash<QString, QImage> images;
    const QString key = path + QLatin1Char('@') + QString::number(size);
    auto found = images.find(key);
    if (found != images.end())
        return *found;
    QImage image;
    QSvgRenderer renderer(LocalPath(path));
    if (renderer.isValid()) {
        QSizeF natural = renderer.defaultSize();
        // The longer side gets the size asked for: 30 by 60 at size 20 becomes 10 by 20.
        natural.scale(size, size, Qt::KeepAspectRatio);
        image = QImage(natural.toSize(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before the drawing goes over
        // it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
    }
    // The reference points into the hash, so use it before the next call, whose insert may move
    // the entries.
    return *images.insert(key, image);
}

} // namespace kivo::qt
