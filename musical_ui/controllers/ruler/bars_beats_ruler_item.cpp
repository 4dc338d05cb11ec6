#include "bars_beats_ruler_item.h"

#include "bar_controller.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPainter>

#include <algorithm>

namespace kivo::qt {

namespace {

const QColor kBase("#282828");
constexpr int kLabelX = 3;
constexpr int kLabelY = 10;
// The end line's second stroke.
constexpr int kEndMarkX = 3;
constexpr int kEndMarkWidth = 3;

QColor LineColor(bool isBar)
{
    return kBase.lighter(isBar ? 200 : 130);
}

QColor LabelColor(bool isBar)
{
    return isBar ? QColor(Qt::white) : kBase.lighter(160);
}

// Calls the slot whenever the region's property changes, when it has one.
void FollowProperty(QQuickItem* region, const char* name, QObject* receiver, const QMetaMethod& slot)
{
    const int index = region->metaObject()->indexOfProperty(name);
    if (index < 0)
        return;
    const QMetaProperty property = region->metaObject()->property(index);
    if (property.hasNotifySignal())
        QObject::connect(region, property.notifySignal(), receiver, slot);
}

} // namespace

BarsBeatsRulerItem::BarsBeatsRulerItem(QQuickItem* region)
    : QQuickPaintedItem(region)
    , region_(region)
    , font_(LabelFont())
{
    setObjectName(QStringLiteral("rulerLines"));
    setAntialiasing(false);
    fadeFrames_.setInterval(16);
    connect(&fadeFrames_, &QTimer::timeout, this, &BarsBeatsRulerItem::Animate);
    if (!region)
        return;
    const QMetaMethod follow = metaObject()->method(metaObject()->indexOfSlot("FollowViewport()"));
    connect(region, &QQuickItem::widthChanged, this, &BarsBeatsRulerItem::FollowViewport);
    connect(region, &QQuickItem::heightChanged, this, &BarsBeatsRulerItem::FollowViewport);
    FollowProperty(region, "viewportX", this, follow);
    FollowProperty(region, "viewportWidth", this, follow);
    FollowViewport();
}

BarsBeatsRulerItem::~BarsBeatsRulerItem() = default;

QFont BarsBeatsRulerItem::LabelFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    return font;
}

void BarsBeatsRulerItem::SetLines(const std::vector<std::unique_ptr<BarController>>* lines)
{
    lines_ = lines;
    Refresh();
}

void BarsBeatsRulerItem::Refresh()
{
    update();
    if (AnyFading() && !fadeFrames_.isActive())
        fadeFrames_.start();
}

void BarsBeatsRulerItem::Animate()
{
    update();
    // One more frame after the last fade ended, for its final state.
    if (!AnyFading())
        fadeFrames_.stop();
}

bool BarsBeatsRulerItem::AnyFading() const
{
    if (!lines_)
        return false;
    const std::int64_t now = BarController::Now();
    return std::any_of(lines_->begin(), lines_->end(),
                       [now](const std::unique_ptr<BarController>& line) { return line->IsFadingAt(now); });
}

void BarsBeatsRulerItem::FollowViewport()
{
    if (!region_)
        return;
    qreal left = 0;
    qreal width = region_->width();
    const QVariant viewportX = region_->property("viewportX");
    const QVariant viewportWidth = region_->property("viewportWidth");
    if (viewportX.isValid() && viewportWidth.isValid()) {
        // Exactly over the view, also where it reaches past the ruler: the
        // item then lies on whole window pixels, as the view does, and its
        // lines stay sharp.
        left = viewportX.toReal();
        width = std::max<qreal>(0, viewportWidth.toReal());
    }
    setPosition(QPointF(left, 0));
    setSize(QSizeF(width, region_->height()));
    update();
}

bool BarsBeatsRulerItem::InView(const BarController& line, double left, double right) const
{
    const double x = line.ExactX();
    const double reach = std::max<double>(line.Width(), kEndMarkX + kEndMarkWidth);
    return x + reach >= left && x <= right;
}

std::vector<std::size_t> BarsBeatsRulerItem::DrawnLines() const
{
    std::vector<std::size_t> drawn;
    // Not whether the item is visible: a page that hides the timeline may
    // still have it painted, and a song changed meanwhile must be drawn
    // when the page shows again.
    if (!lines_)
        return drawn;
    const std::int64_t now = BarController::Now();
    const double left = x();
    const double right = x() + width();
    for (std::size_t i = lines_->size(); i-- > 0;) {
        const BarController& line = *(*lines_)[i];
        if (line.IsVisibleAt(now) && line.OpacityAt(now) > 0.0 && InView(line, left, right))
            drawn.push_back(i);
    }
    return drawn;
}

void BarsBeatsRulerItem::paint(QPainter* painter)
{
    if (!lines_)
        return;
    const std::int64_t now = BarController::Now();
    const double left = x();
    const double height = this->height();
    const double baseline = kLabelY + QFontMetricsF(font_).ascent();
    painter->setFont(font_);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    for (std::size_t i : DrawnLines()) {
        const BarController& line = *(*lines_)[i];
        const double x = line.ExactX() - left;
        const double opacity = line.OpacityAt(now);
        // The line replaces what lies below it rather than blending with
        // it: a blended one-pixel column is slow to paint, and an earlier
        // line lies on top of a later one anyway.
        QColor color = LineColor(line.IsBar());
        color.setAlphaF(static_cast<float>(opacity));
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(QRectF(x, 0, 1, height), color);
        if (line.IsEndBar())
            painter->fillRect(QRectF(x + kEndMarkX, 0, kEndMarkWidth, height), color);
        if (line.ShowsLabel() && !line.Label().isEmpty()) {
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter->setOpacity(opacity);
            painter->setPen(LabelColor(line.IsBar()));
            painter->drawText(QPointF(x + kLabelX, baseline), line.Label());
            painter->setOpacity(1.0);
        }
    }
}

} // namespace kivo::qt
